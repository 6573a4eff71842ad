// The saved definitions a tree keeps in its interface settings (reports, charts, chart templates,
// books): each a JSON list. Every change reads the list afresh and changes only the entry it
// concerns, so that another view's save is kept and a failed read never stores an empty list.
import { failureText, invoke } from "../backend/bridge";

export const SAVED_REPORTS = "publish.saved_reports";
export const SAVED_CHARTS = "publish.saved_charts";
export const CHART_TEMPLATES = "publish.chart_templates";
export const SAVED_BOOKS = "publish.saved_books";

type Entry = Record<string, unknown>;

// The entries of a stored list as they stand; an unreadable text counts as an empty list.
export function storedEntries(text: string | null | undefined): Entry[] {
  if (typeof text !== "string" || text.trim() === "") return [];
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? value.filter((entry): entry is Entry => entry !== null && typeof entry === "object" && !Array.isArray(entry)) : [];
  } catch {
    return [];
  }
}

// An entry's id, the name standing in for a missing one.
export function entryId(entry: Entry): string | null {
  if (typeof entry.id === "string" && entry.id !== "") return entry.id;
  return typeof entry.name === "string" ? entry.name : null;
}

export async function readSavedList(name: string): Promise<Entry[]> {
  return storedEntries(await invoke<string | null>("ui_setting_get", { name }));
}

export type ListChange = { put: Entry } | { remove: string };

// Reads the list, replaces (or appends) or removes the one entry by id, and stores the result,
// null once it is empty. A failed read rejects with its text and stores nothing.
export async function changeSavedList(name: string, change: ListChange): Promise<Entry[]> {
  let entries: Entry[];
  try {
    entries = await readSavedList(name);
  } catch (failure) {
    throw failureText(failure);
  }
  let next: Entry[];
  if ("put" in change) {
    const id = entryId(change.put);
    const at = entries.findIndex((entry) => entryId(entry) === id);
    next = at < 0 ? [...entries, change.put] : entries.map((entry, index) => (index === at ? change.put : entry));
  } else {
    next = entries.filter((entry) => entryId(entry) !== change.remove);
  }
  await invoke("ui_setting_set", next.length > 0 ? { name, value: JSON.stringify(next) } : { name });
  return next;
}
