// The interface's preferences. User values live in the back end's user-preference file and are
// mirrored in local storage so the look is right before the back end answers; the two tree
// values live in the open tree's settings. Every read answers at once from memory.
import { useCallback, useSyncExternalStore } from "react";
import { backendAvailable, invoke } from "../backend/bridge";

export type PreferenceValue = string | number | boolean;
export type PreferenceScope = "user" | "tree";

interface PreferenceRule {
  fallback: PreferenceValue;
  choices?: readonly string[];
  range?: readonly [number, number];
}

const yes = { fallback: true };
const no = { fallback: false };
const count = (fallback: number) => ({ fallback });
const ranged = (fallback: number, low: number, high: number) => ({ fallback, range: [low, high] as const });
const oneOf = (...choices: string[]) => ({ fallback: choices[0], choices });

const RULES = {
  "general.interface": { fallback: "modern", choices: ["classic", "modern"] },
  "general.theme": oneOf("system", "light", "dark", "sepia", "slate", "contrast", "contrast-dark"),
  "general.interfaceDensity": oneOf("comfortable", "compact"),
  "general.defaultTreeFolder": { fallback: "" },
  "general.defaultWorkspace": oneOf("last", "plan", "people", "places", "media", "sources", "publish"),
  "general.checkPlaceNames": yes,
  "general.relationshipDeceased": no,
  "general.cropPortrait": no,
  "general.fastfields.name": yes,
  "general.fastfields.sourceTitles": yes,
  "general.fastfields.place": yes,
  "general.fastfields.description": yes,
  "general.factLinked.media": no,
  "general.factLinked.notes": no,
  "general.mediaCaption": yes,
  "backup.auto": yes,
  "backup.onClose": yes,
  "backup.intervalMinutes": count(0),
  "backup.afterEdits": count(0),
  "backup.keep": count(5),
  "backup.folder": { fallback: "" },
  "backup.includeMedia": no,
  "dates.displayOrder": oneOf("dmy", "mdy"),
  "dates.dayStyle": oneOf("05", "5", "05.", "5."),
  "dates.monthStyle": oneOf("Mar", "MAR", "March", "MARCH", "03", "3"),
  "dates.separator": oneOf(" ", "-", "/", "."),
  "dates.inputOrder": oneOf("dmy", "mdy"),
  "dates.ancient": oneOf("BC & AD", "BCE & CE"),
  "dates.labelAbout": oneOf("Abt.", "About", "Circa", "Ca.", "Cir."),
  "dates.labelBefore": oneOf("Bef.", "Before"),
  "dates.labelAfter": oneOf("Aft.", "After"),
  "dates.labelBetween": oneOf("Bet.", "Between", "Btw."),
  "dates.labelEstimated": oneOf("Est.", "Estimated"),
  "dates.labelCalculated": oneOf("Cal.", "Calculated"),
  "names.akaAfterMiddle": no,
  "names.akaAsEntry": no,
  "names.useTitles": no,
  "names.marriedNameForFemales": no,
  "names.uppercaseSurnames": no,
  "dates.doubleDateCutoff": ranged(1752, 0, 9999),
  "places.homeCountry": { fallback: "" },
  "warnings.nonCritical": yes,
  "warnings.unlikelyDates": yes,
  "warnings.infoAlerts": yes,
  "warnings.unrecognizedPlace": yes,
  "warnings.sortChildren": yes,
  "warnings.backupReminder": yes,
  "warnings.maxAge": ranged(120, 80, 200),
  "warnings.minParentAge": ranged(13, 5, 30),
  "warnings.maxMotherAge": ranged(60, 40, 80),
  "warnings.maxFatherAge": ranged(80, 50, 120),
  "warnings.minMarriageAge": ranged(13, 5, 30),
} satisfies Record<string, PreferenceRule>;

export type PreferenceKey = keyof typeof RULES;
export const PREFERENCE_KEYS = Object.keys(RULES) as PreferenceKey[];
const TREE_KEYS: readonly PreferenceKey[] = ["dates.doubleDateCutoff", "places.homeCountry"];
// Always written as values, so the back end, which reads them itself, never has to know the default.
const WRITTEN_EVEN_AS_DEFAULT: readonly string[] = ["general.interface", "general.theme"];
// Once kept only in the page; the back end may not have them yet.
const PAGE_KEPT: readonly PreferenceKey[] = ["dates.inputOrder", "warnings.unlikelyDates", "general.theme", "general.interface"];

const MIRROR = "kivora-preferences";
const DATE_INPUT = "kivora-date-input";
const DATE_WARNINGS = "kivora-date-warnings";
const FORMER_THEME = "osmerine-theme";

function rule(key: string): PreferenceRule | undefined {
  return Object.hasOwn(RULES, key) ? (RULES as Record<string, PreferenceRule>)[key] : undefined;
}

export function preferenceScope(key: string): PreferenceScope {
  return (TREE_KEYS as readonly string[]).includes(key) ? "tree" : "user";
}

export function preferenceChoices(key: string): readonly string[] {
  return rule(key)?.choices ?? [];
}

export function preferenceDefault(key: PreferenceKey): PreferenceValue {
  return RULES[key].fallback;
}

export function preferenceRange(key: string): readonly [number, number] | undefined {
  return rule(key)?.range;
}

export function isValidPreference(key: string, value: unknown): boolean {
  const found = rule(key);
  if (!found || value === null || value === undefined) return false;
  if (typeof value !== typeof found.fallback) return false;
  if (typeof value === "number") {
    if (!Number.isFinite(value) || value < 0) return false;
    if (found.range && !(Number.isInteger(value) && value >= found.range[0] && value <= found.range[1])) return false;
  }
  return !found.choices || found.choices.includes(value as string);
}

// --- Local storage --------------------------------------------------------------------------

export function storage(): Storage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
}

// The local value of a key, else of the former product's twin of it, else none.
export function readLocalValue(store: Storage | null | undefined, key: string): string | undefined {
  if (!store) return undefined;
  try {
    const own = store.getItem(key);
    if (own !== null) return own;
    const twin = key.startsWith("kivora") ? store.getItem(`osmerine${key.slice("kivora".length)}`) : null;
    return twin ?? undefined;
  } catch {
    return undefined;
  }
}

function quietly(step: (store: Storage) => void): void {
  const store = storage();
  if (!store) return;
  try {
    step(store);
  } catch {
    // Unavailable or full local storage costs only the mirror.
  }
}

// --- Memory ---------------------------------------------------------------------------------

type Values = Record<string, unknown>;

let userValues: Values = {};
let treeValues: Values = {};
let version = 0;
// Raised by every load and clearing of the tree values, so that a slow load for a tree the
// window has since left cannot install that tree's values.
let treeGeneration = 0;
const listeners = new Set<() => void>();

export function getPreference<K extends PreferenceKey>(key: K): (typeof RULES)[K]["fallback"];
export function getPreference(key: PreferenceKey): PreferenceValue {
  const stored = (preferenceScope(key) === "tree" ? treeValues : userValues)[key];
  return isValidPreference(key, stored) ? (stored as PreferenceValue) : RULES[key].fallback;
}

export function allPreferences(): Record<PreferenceKey, PreferenceValue> {
  return Object.fromEntries(PREFERENCE_KEYS.map((key) => [key, getPreference(key)])) as Record<PreferenceKey, PreferenceValue>;
}

function writeMirror(): void {
  quietly((store) => {
    store.setItem(MIRROR, JSON.stringify(userValues));
    store.setItem(DATE_INPUT, String(getPreference("dates.inputOrder")));
    store.setItem(DATE_WARNINGS, getPreference("warnings.unlikelyDates") ? "on" : "off");
  });
}

function notify(): void {
  version += 1;
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function isRecord(value: unknown): value is Values {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

// Before anything is drawn: the mirror, and what the former product kept in the page.
function start(): void {
  const store = storage();
  try {
    const mirror: unknown = JSON.parse(readLocalValue(store, MIRROR) ?? "{}");
    userValues = isRecord(mirror) ? mirror : {};
  } catch {
    userValues = {};
  }
  const dateInput = readLocalValue(store, DATE_INPUT);
  if (dateInput && !("dates.inputOrder" in userValues)) userValues["dates.inputOrder"] = dateInput;
  const dateWarnings = readLocalValue(store, DATE_WARNINGS);
  if (dateWarnings && !("warnings.unlikelyDates" in userValues)) userValues["warnings.unlikelyDates"] = dateWarnings !== "off";
  const formerTheme = readLocalValue(store, FORMER_THEME);
  if (formerTheme !== undefined) {
    if (!("general.theme" in userValues)) userValues["general.theme"] = formerTheme === "dark" ? "dark" : "light";
    if (!("general.interface" in userValues)) userValues["general.interface"] = "classic";
    writeMirror();
    quietly((local) => local.removeItem(FORMER_THEME));
  }
}

start();

// --- Loading and writing --------------------------------------------------------------------

export async function loadUserPreferences(): Promise<void> {
  if (!backendAvailable) return;
  const reply = await invoke<unknown>("user_preferences");
  if (!isRecord(reply) || Object.keys(reply).length === 0) return;
  const kept: Values = {};
  for (const key of PAGE_KEPT) {
    if (!(key in reply) && userValues[key] !== undefined && userValues[key] !== null) kept[key] = userValues[key];
  }
  userValues = { ...reply, ...kept };
  if (Object.keys(kept).length > 0) await invoke("set_user_preferences", { values: kept }).catch(() => {});
  writeMirror();
  notify();
}

export async function loadTreePreferences(): Promise<void> {
  const generation = ++treeGeneration;
  const loaded: Values = {};
  for (const key of TREE_KEYS) {
    try {
      const text = await invoke<string | null>("ui_setting_get", { name: `pref.${key}` });
      if (typeof text === "string") loaded[key] = JSON.parse(text);
    } catch {
      // A setting that cannot be read follows the default.
    }
  }
  if (generation !== treeGeneration) return;
  treeValues = loaded;
  notify();
}

export function clearTreePreferences(): void {
  treeGeneration += 1;
  treeValues = {};
  notify();
}

// Checks every entry before anything is sent; a default is written as a removal so the key
// follows the default from then on.
export async function setPreferences(values: Partial<Record<string, unknown>>): Promise<void> {
  const user: Values = {};
  const tree: Values = {};
  for (const [key, value] of Object.entries(values)) {
    const found = rule(key);
    if (!found) throw new Error(`Unknown preference: ${key}`);
    if (!isValidPreference(key, value)) throw new Error(`Invalid value for ${key}`);
    const sent = value === found.fallback && !WRITTEN_EVEN_AS_DEFAULT.includes(key) ? null : value;
    (preferenceScope(key) === "tree" ? tree : user)[key] = sent;
  }
  if (backendAvailable) {
    if (Object.keys(user).length > 0) await invoke("set_user_preferences", { values: user });
    for (const [key, value] of Object.entries(tree)) {
      await invoke("ui_setting_set", { name: `pref.${key}`, value: value === null ? null : JSON.stringify(value) });
    }
  }
  userValues = merged(userValues, user);
  treeValues = merged(treeValues, tree);
  writeMirror();
  notify();
}

function merged(values: Values, changes: Values): Values {
  const next = { ...values };
  for (const [key, value] of Object.entries(changes)) {
    if (value === null) delete next[key];
    else next[key] = value;
  }
  return next;
}

// --- Hooks and small readers ----------------------------------------------------------------

export function usePreference<K extends PreferenceKey>(
  key: K,
): [(typeof RULES)[K]["fallback"], (value: (typeof RULES)[K]["fallback"]) => Promise<void>] {
  const value = useSyncExternalStore(subscribe, () => getPreference(key));
  const set = useCallback((next: PreferenceValue) => setPreferences({ [key]: next }), [key]);
  return [value, set];
}

export function usePreferencesVersion(): number {
  return useSyncExternalStore(subscribe, () => version);
}

export interface MediaNaming {
  caption?: string | null;
  file_name: string;
}

export function mediaDisplayName(item: MediaNaming, fileNameFallback: boolean): string {
  const caption = item.caption?.trim() ?? "";
  if (caption !== "" && getPreference("general.mediaCaption")) return caption;
  if (!fileNameFallback) return item.file_name;
  const last = item.file_name.split(/[/\\]/).pop() ?? "";
  return last === "" ? item.file_name : last;
}
