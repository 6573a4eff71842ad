// Which facts the quick editor lists, a tree setting chosen in Customize View: two lists of
// fact tags, the person's own and the couple's. Birth, Death and Marriage are always there, in
// front when a stored list left them out; the setting is removed while it is the default.
import { useCommandQuery } from "../backend/bridge";

export interface InfoPane {
  individual: string[];
  shared: string[];
}

const FIXED = { individual: ["BIRT", "DEAT"], shared: ["MARR"] } as const;
export const DEFAULT_INFO_PANE: InfoPane = { individual: [...FIXED.individual], shared: [...FIXED.shared] };
const NEVER_LISTED = new Set(["NAME", "SEX"]);

export interface FactTypeClass {
  tag: string;
  name: string;
  class?: string | null;
}

export const isIndividualType = (type: FactTypeClass) => (type.class ?? "").startsWith("person");

// One list as stored: its texts once each, without the name, the sex or the other list's fixed
// tags, with its own fixed tags that are missing put in front.
function readList(stored: unknown, own: readonly string[], other: readonly string[]): string[] {
  const texts = Array.isArray(stored) ? stored.filter((item): item is string => typeof item === "string") : [];
  const kept = [...new Set(texts)].filter((tag) => !NEVER_LISTED.has(tag) && !other.includes(tag));
  return [...own.filter((tag) => !kept.includes(tag)), ...kept];
}

export function readInfoPane(text: string | null | undefined): InfoPane {
  let value: { individual?: unknown; shared?: unknown } = {};
  try {
    const parsed: unknown = text ? JSON.parse(text) : {};
    if (parsed && typeof parsed === "object") value = parsed;
  } catch {
    // An unreadable setting shows the default view.
  }
  return {
    individual: readList(value.individual, FIXED.individual, FIXED.shared),
    shared: readList(value.shared, FIXED.shared, FIXED.individual),
  };
}

// The setting's value: null (removed) at the default, else the lists as JSON.
export function infoPaneValue(pane: InfoPane): string | null {
  const same = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((tag, index) => tag === b[index]);
  return same(pane.individual, DEFAULT_INFO_PANE.individual) && same(pane.shared, DEFAULT_INFO_PANE.shared) ? null : JSON.stringify(pane);
}

// The tags shown of one list: a fixed one, or a fact type of the tree of that list's class.
export function shownTags(pane: InfoPane, list: keyof InfoPane, types: readonly FactTypeClass[]): string[] {
  const fixed: readonly string[] = FIXED[list];
  return pane[list].filter((tag) => fixed.includes(tag) || types.some((type) => type.tag === tag && isIndividualType(type) === (list === "individual")));
}

// The setting and the tree's fact types, read again at each revision.
export function useInfoPane(revision: number): { pane: InfoPane; types: FactTypeClass[] } {
  const setting = useCommandQuery<string | null>("ui_setting_get", { name: "info_pane" }, revision);
  const types = useCommandQuery<FactTypeClass[]>("list_fact_types", {}, revision);
  return { pane: readInfoPane(setting.data), types: types.data ?? [] };
}
