// Which facts the person pane shows: the tree's interface setting "info_pane", a list of fact
// tags for the person and one for their couple. Birth, Death and Marriage are always there.
import { useEffect, useState } from "react";
import { failureText, invoke } from "../backend/bridge";

export type InfoPaneList = "individual" | "shared";
export type InfoPane = Readonly<Record<InfoPaneList, readonly string[]>>;

export const INFO_PANE_SETTING = "info_pane";
export const FIXED_FACTS: InfoPane = { individual: ["BIRT", "DEAT"], shared: ["MARR"] };
export const FIXED_FACT_NAMES: Readonly<Record<string, string>> = { BIRT: "Birth", DEAT: "Death", MARR: "Marriage" };
const NEVER_SHOWN = ["NAME", "SEX"];

const other = (list: InfoPaneList): InfoPaneList => (list === "individual" ? "shared" : "individual");
export const isFixedFact = (tag: string) => tag in FIXED_FACT_NAMES;

// One stored list as it is used: its text entries once each, without the name and sex or the
// other list's fixed facts, and its own fixed facts in front where they are missing.
function readList(stored: unknown, list: InfoPaneList): string[] {
  const entries = Array.isArray(stored) ? stored.filter((entry): entry is string => typeof entry === "string") : [];
  const kept = [...new Set(entries)].filter((tag) => !NEVER_SHOWN.includes(tag) && !FIXED_FACTS[other(list)].includes(tag));
  return [...FIXED_FACTS[list].filter((tag) => !kept.includes(tag)), ...kept];
}

// The stored text as the two lists; what does not parse counts as the default.
export function readInfoPane(text: string | null | undefined): InfoPane {
  let stored: Record<string, unknown> = {};
  try {
    const parsed: unknown = JSON.parse(text ?? "null");
    if (parsed !== null && typeof parsed === "object" && !Array.isArray(parsed)) stored = parsed as Record<string, unknown>;
  } catch {
    // An unreadable setting shows the default.
  }
  return { individual: readList(stored.individual, "individual"), shared: readList(stored.shared, "shared") };
}

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((tag, index) => tag === b[index]);

// The value to store: null (the setting removed) for the default lists.
export function infoPaneValue(pane: InfoPane): string | null {
  if (sameList(pane.individual, FIXED_FACTS.individual) && sameList(pane.shared, FIXED_FACTS.shared)) return null;
  return JSON.stringify({ individual: pane.individual, shared: pane.shared });
}

// Whoever shows the lists reads them again once they are saved (the setting is no tree edit,
// so no "tree-changed" follows).
const savedListeners = new Set<() => void>();

export async function saveInfoPane(pane: InfoPane): Promise<void> {
  await invoke("ui_setting_set", { name: INFO_PANE_SETTING, value: infoPaneValue(pane) });
  savedListeners.forEach((listener) => listener());
}

// The lists as stored, null until read; a failed read keeps them null and gives its text.
export function useInfoPane(revision = 0): { pane: InfoPane | null; error: string | null } {
  const [saves, setSaves] = useState(0);
  const [read, setRead] = useState<{ pane: InfoPane | null; error: string | null }>({ pane: null, error: null });
  useEffect(() => {
    const listener = () => setSaves((count) => count + 1);
    savedListeners.add(listener);
    return () => {
      savedListeners.delete(listener);
    };
  }, []);
  useEffect(() => {
    let current = true;
    invoke<string | null>("ui_setting_get", { name: INFO_PANE_SETTING }).then(
      (text) => current && setRead({ pane: readInfoPane(text), error: null }),
      (failure) => current && setRead({ pane: null, error: failureText(failure) }),
    );
    return () => {
      current = false;
    };
  }, [revision, saves]);
  return read;
}
