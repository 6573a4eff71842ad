// What the tree browser lists: the back end's listing, the search and sorts over it, and how
// its sizes and times read.

export interface BrowserEntry {
  path: string;
  name: string;
  folder: string;
  exists: boolean;
  size: number | null;
  modified: number | null;
  opened_at: number | null;
  recent: boolean;
  open: boolean;
}

export interface BrowserListing {
  folder: string;
  entries: BrowserEntry[];
  problems: string[];
}

export type BrowserTab = "recent" | "all";
export type BrowserSort = "opened" | "name" | "size";

export const SORTS: readonly { id: BrowserSort; label: string }[] = [
  { id: "opened", label: "Last opened" },
  { id: "name", label: "Name" },
  { id: "size", label: "Size" },
];

const collator = new Intl.Collator(undefined);

function lastUse(entry: BrowserEntry): number {
  return entry.opened_at ?? entry.modified ?? 0;
}

const ORDERS: Record<BrowserSort, (a: BrowserEntry, b: BrowserEntry) => number> = {
  opened: (a, b) => lastUse(b) - lastUse(a),
  name: (a, b) => collator.compare(a.name, b.name),
  size: (a, b) => (b.size ?? -1) - (a.size ?? -1),
};

// The tab's entries that the search text finds, in the chosen order. The recent list already
// stands in the order the trees were last opened, so that order is kept as it came.
export function visibleEntries(entries: readonly BrowserEntry[], tab: BrowserTab, search: string, sort: BrowserSort): BrowserEntry[] {
  const needle = search.trim().toLowerCase();
  const shown = entries.filter(
    (entry) =>
      (tab === "all" || entry.recent) &&
      (needle === "" || entry.name.toLowerCase().includes(needle) || entry.path.toLowerCase().includes(needle)),
  );
  if (tab === "recent" && sort === "opened") return shown;
  return shown.sort(ORDERS[sort]);
}

export function emptyText(tab: BrowserTab, search: string, problems: readonly string[]): string {
  if (search.trim() !== "") return "No trees match.";
  if (tab === "recent") return "No recent trees.";
  if (problems.length > 0) return "No trees could be listed; see the problem above.";
  return "No trees found.";
}

const KIB = 1024;
const MIB = 1024 * 1024;

export function formatSize(size: number | null, locale?: string): string {
  if (size === null) return "—";
  if (size < KIB) return `${size} bytes`;
  if (size < MIB) return `${Math.round(size / KIB).toLocaleString(locale)} KB`;
  return `${(size / MIB).toFixed(1)} MB`;
}

export function formatTime(seconds: number | null, locale?: string): string {
  if (seconds === null || !Number.isFinite(seconds)) return "—";
  const date = new Date(seconds * 1000);
  if (Number.isNaN(date.getTime())) return "—";
  return date.toLocaleString(locale, { dateStyle: "medium", timeStyle: "short" });
}

export function lastOpenedText(entry: BrowserEntry, locale?: string): string {
  if (entry.opened_at !== null) return formatTime(entry.opened_at, locale);
  return entry.exists ? "Not opened in Kivora" : "—";
}
