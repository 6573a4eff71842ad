// The two short lists of people beside the index: the bookmarks, kept in the tree, and the
// history of the people shown in this window. An entry whose person has gone (deleted here or
// in another window) is hidden, never dropped: an undo brings the person back, and with them
// the entry.
import { useCallback, useEffect, useRef, useState } from "react";
import { failureText, invoke } from "../backend/bridge";

export interface PersonEntry {
  id: number;
  name: string;
}

export const HISTORY_LIMIT = 40;

// The newest first, each person once.
export function historyWith(list: readonly PersonEntry[], entry: PersonEntry): PersonEntry[] {
  return [entry, ...list.filter((each) => each.id !== entry.id)].slice(0, HISTORY_LIMIT);
}

// The stored list, keeping only entries that name a person by a whole id.
export function parseBookmarks(text: string | null | undefined): PersonEntry[] {
  if (!text) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  return value.flatMap((item: { id?: unknown; name?: unknown } | null) =>
    item && Number.isInteger(item.id) ? [{ id: item.id as number, name: typeof item.name === "string" ? item.name : "" }] : [],
  );
}

// The setting's value: the list, or null (the setting removed) when it is empty.
export function bookmarksValue(list: readonly PersonEntry[]): string | null {
  return list.length === 0 ? null : JSON.stringify(list);
}

export const BOOKMARKS_UNREAD = "The bookmarks could not be read, so they are left as they are.";

export interface Bookmarks {
  list: PersonEntry[];
  has: (id: number) => boolean;
  toggle: (entry: PersonEntry) => void;
  error: string | null;
  clearError: () => void;
}

// A write replaces the whole list, so a list that could not be read is never written: that
// would lose every bookmark the tree holds.
export function useBookmarks(treeKey: string): Bookmarks {
  const [list, setList] = useState<PersonEntry[]>([]);
  // Until the stored list has come there is nothing to add to; after a failed read there never is.
  const [read, setRead] = useState<"waiting" | "read" | "failed">("waiting");
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(list);
  latest.current = list;
  useEffect(() => {
    let current = true;
    setList([]);
    setRead("waiting");
    invoke<string | null>("ui_setting_get", { name: "bookmarks" }).then(
      (text) => {
        if (!current) return;
        setList(parseBookmarks(text));
        setRead("read");
      },
      (failure) => {
        if (!current) return;
        setRead("failed");
        setError(`${BOOKMARKS_UNREAD} ${failureText(failure)}`);
      },
    );
    return () => {
      current = false;
    };
  }, [treeKey]);

  const toggle = useCallback(
    (entry: PersonEntry) => {
      if (read !== "read") {
        if (read === "failed") setError(BOOKMARKS_UNREAD);
        return;
      }
      const before = latest.current;
      const next = before.some((each) => each.id === entry.id) ? before.filter((each) => each.id !== entry.id) : [...before, entry];
      setList(next);
      invoke("ui_setting_set", { name: "bookmarks", value: bookmarksValue(next) }).catch((failure) => {
        setList(before);
        setError(failureText(failure));
      });
    },
    [read],
  );
  const has = (id: number) => list.some((each) => each.id === id);
  return { list, has, toggle, error, clearError: () => setError(null) };
}

// The history of each tree shown in this window: it outlives the workspace (another workspace
// shown a while) but not the window.
const histories = new Map<string, PersonEntry[]>();

export function useHistory(treeKey: string, shown: PersonEntry | null): PersonEntry[] {
  const [list, setList] = useState<PersonEntry[]>(() => histories.get(treeKey) ?? []);
  const id = shown?.id ?? null;
  const name = shown?.name ?? "";
  useEffect(() => {
    const before = histories.get(treeKey) ?? [];
    const next = id === null ? before : historyWith(before, { id, name });
    histories.set(treeKey, next);
    setList(next);
  }, [treeKey, id, name]);
  return list;
}

// The entries whose people still exist, asked again when either list changes or the tree
// does. Only a person the back end said is gone is hidden: a new entry shows at once, and a
// failed question leaves the last answer standing.
export function useExistingEntries(lists: readonly (readonly PersonEntry[])[], revision: number): (list: readonly PersonEntry[]) => PersonEntry[] {
  const idsText = [...new Set(lists.flat().map((entry) => entry.id))].sort((a, b) => a - b).join(",");
  const [missing, setMissing] = useState<ReadonlySet<number>>(new Set());
  useEffect(() => {
    if (idsText === "") return undefined;
    const asked = idsText.split(",").map(Number);
    let current = true;
    invoke<number[] | null>("existing_persons", { ids: asked }).then(
      (found) => {
        const kept = new Set(found ?? []);
        if (current) setMissing(new Set(asked.filter((id) => !kept.has(id))));
      },
      () => {},
    );
    return () => {
      current = false;
    };
  }, [idsText, revision]);
  return (list) => list.filter((entry) => !missing.has(entry.id));
}
