// The Media workspace's records as the back end sends them, what kind of file an item holds,
// and the collection's filtering and grouping.
import { inShares } from "../controls/inShares";
import { mediaDisplayName } from "../prefs/settingsStore";
import type { ImageEdits } from "./imageEdits";

// One row of `list_media`.
export interface MediaRow {
  id: number;
  file_name: string;
  caption: string | null;
  description: string | null;
  date_text: string | null;
  private: boolean;
  guid: string;
  exists: boolean;
  size: number | null;
  uses: number;
  // The stored image edits, unparsed.
  edits: string;
}

// One row of `media_presentations`.
export interface Presentation {
  id: number;
  categories: string[];
  edits: ImageEdits;
}

// One record an item is linked to, as `media_usage` answers.
export interface UsageRow {
  kind: string;
  id: number;
  person_id: number | null;
  person_name: string | null;
  fact_name: string | null;
  certainty: string | null;
  fact_date: string | null;
  fact_place: string | null;
}

export type RepairStatus = "verified" | "unverified" | "mismatch" | "ambiguous" | "missing";

// One missing file of `media_repair_preview`, sent back accepted to `media_repair_batch`.
export interface RepairProposal {
  id: number;
  expected_path: string;
  source_path: string | null;
  candidates: string[];
  status: RepairStatus;
  chosen: boolean;
}

export type MediaType = "Photos" | "Audio" | "Video" | "Documents";
export const TYPE_FILTERS = ["All", "Photos", "Documents", "Audio", "Video", "Unlinked"] as const;
export type TypeFilter = (typeof TYPE_FILTERS)[number];
export const GROUPINGS = ["None", "Type", "Category", "Usage"] as const;
export type Grouping = (typeof GROUPINGS)[number];

const TYPE_OF_EXTENSION: Readonly<Record<string, MediaType>> = {
  ...Object.fromEntries(["jpg", "jpeg", "png", "gif", "bmp", "webp", "tif", "tiff", "heic", "jp2"].map((e) => [e, "Photos"])),
  mp3: "Audio",
  wav: "Audio",
  ogg: "Audio",
  mp4: "Video",
};

const PICTURES = new Set(["jpg", "jpeg", "png", "gif", "bmp", "webp"]);

const PREVIEW_TYPES: Readonly<Record<string, string>> = {
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  png: "image/png",
  gif: "image/gif",
  bmp: "image/bmp",
  webp: "image/webp",
  pdf: "application/pdf",
  txt: "text/plain",
  md: "text/plain",
};

// The letters and digits after the last dot, lower-cased; "" when there are none.
export function extensionOf(fileName: string): string {
  const match = /\.([A-Za-z0-9]+)$/.exec(fileName);
  return match ? match[1].toLowerCase() : "";
}

export function mediaType(fileName: string): MediaType {
  return TYPE_OF_EXTENSION[extensionOf(fileName)] ?? "Documents";
}

// Only these get thumbnails, crop and rotation, and slides.
export function isPicture(fileName: string): boolean {
  return PICTURES.has(extensionOf(fileName));
}

export function previewType(fileName: string): string | null {
  return PREVIEW_TYPES[extensionOf(fileName)] ?? null;
}

// "No preview for TIF files", or "No preview" for a name without an extension.
export function noPreviewText(fileName: string): string {
  const extension = extensionOf(fileName);
  return extension === "" ? "No preview" : `No preview for ${extension.toUpperCase()} files`;
}

// The short name of lists and titles.
export function itemName(item: MediaRow): string {
  return mediaDisplayName(item, true);
}

export interface CollectionFilter {
  search: string;
  type: TypeFilter;
  category: string | null;
  missingOnly: boolean;
}

export const NO_FILTER: CollectionFilter = { search: "", type: "All", category: null, missingOnly: false };

export function filterActive(filter: CollectionFilter): boolean {
  return filter.search !== "" || filter.type !== "All" || filter.category !== null || filter.missingOnly;
}

export function categoriesOf(presentations: ReadonlyMap<number, Presentation>, id: number): readonly string[] {
  return presentations.get(id)?.categories ?? [];
}

// The union of every item's categories, sorted.
export function allCategories(presentations: ReadonlyMap<number, Presentation>): string[] {
  const names = new Set<string>();
  for (const presentation of presentations.values()) for (const name of presentation.categories) names.add(name);
  return [...names].sort((a, b) => a.localeCompare(b));
}

// What the search looks in, item by item: caption and file name, lower-cased. Made once a list,
// not once a key: in shares after the list is drawn (`prepareSearchTexts`), so that the first
// key only filters, and what is still missing then by the search itself. Each list's texts are
// made in its order, so those made are always its first.
const searchTexts = new WeakMap<readonly MediaRow[], string[]>();

function madeSearchTexts(items: readonly MediaRow[]): string[] {
  let texts = searchTexts.get(items);
  if (texts === undefined) {
    texts = [];
    searchTexts.set(items, texts);
  }
  return texts;
}

function makeSearchText(items: readonly MediaRow[], texts: string[], at: number): void {
  if (at !== texts.length) return;
  const item = items[at];
  texts.push(`${item.caption ?? ""} ${item.file_name}`.toLowerCase());
}

function searchTextsOf(items: readonly MediaRow[]): readonly string[] {
  const texts = madeSearchTexts(items);
  while (texts.length < items.length) makeSearchText(items, texts, texts.length);
  return texts;
}

// Makes a new list's search texts a share a task; returns what stops it.
export function prepareSearchTexts(items: readonly MediaRow[]): () => void {
  const texts = madeSearchTexts(items);
  return inShares(items.length, 2000, (at) => makeSearchText(items, texts, at));
}

function passes(item: MediaRow, presentations: ReadonlyMap<number, Presentation>, filter: CollectionFilter): boolean {
  if (filter.missingOnly && item.exists) return false;
  if (filter.type === "Unlinked" ? item.uses > 0 : filter.type !== "All" && mediaType(item.file_name) !== filter.type) return false;
  return filter.category === null || categoriesOf(presentations, item.id).includes(filter.category);
}

// The places in `items` of those the filter shows, looked for among the places `among` (in
// order), or among all when it is null.
function shownPlaces(items: readonly MediaRow[], presentations: ReadonlyMap<number, Presentation>, filter: CollectionFilter, among: Int32Array | null): Int32Array {
  const texts = searchTextsOf(items);
  const needle = filter.search.toLowerCase();
  const count = among === null ? items.length : among.length;
  const places = new Int32Array(count);
  let shown = 0;
  for (let at = 0; at < count; at += 1) {
    const place = among === null ? at : among[at];
    if (texts[place].includes(needle) && passes(items[place], presentations, filter)) places[shown++] = place;
  }
  return places.subarray(0, shown);
}

function rowsAt(items: readonly MediaRow[], places: Int32Array): MediaRow[] {
  const rows = new Array<MediaRow>(places.length);
  for (let at = 0; at < places.length; at += 1) rows[at] = items[places[at]];
  return rows;
}

export function filterMedia(items: readonly MediaRow[], presentations: ReadonlyMap<number, Presentation>, filter: CollectionFilter): MediaRow[] {
  return rowsAt(items, shownPlaces(items, presentations, filter, null));
}

// How many of the last search texts' results a `MediaSearch` keeps.
const KEPT_SEARCHES = 8;

interface KeptSearch {
  needle: string;
  places: Int32Array;
  rows: MediaRow[];
}

// `filterMedia` as the search is typed: the results of the last few texts are kept (for the
// same list, presentations and other filters), so that a text met again, as when a letter is
// erased, is answered at once, and a text that holds a kept one is looked for only among that
// one's items, which hold all of its own.
export class MediaSearch {
  private items: readonly MediaRow[] | null = null;
  private presentations: ReadonlyMap<number, Presentation> | null = null;
  private others = "";
  // The most recent first.
  private kept: KeptSearch[] = [];

  filter(items: readonly MediaRow[], presentations: ReadonlyMap<number, Presentation>, filter: CollectionFilter): MediaRow[] {
    const others = JSON.stringify([filter.type, filter.category, filter.missingOnly]);
    if (items !== this.items || presentations !== this.presentations || others !== this.others) {
      this.items = items;
      this.presentations = presentations;
      this.others = others;
      this.kept = [];
    }
    const needle = filter.search.toLowerCase();
    const known = this.kept.findIndex((search) => search.needle === needle);
    if (known >= 0) {
      const [search] = this.kept.splice(known, 1);
      this.kept.unshift(search);
      return search.rows;
    }
    let narrowest: KeptSearch | null = null;
    for (const search of this.kept) {
      if (needle.includes(search.needle) && (narrowest === null || search.places.length < narrowest.places.length)) narrowest = search;
    }
    const places = shownPlaces(items, presentations, filter, narrowest?.places ?? null);
    const search = { needle, places, rows: rowsAt(items, places) };
    this.kept.unshift(search);
    this.kept.length = Math.min(this.kept.length, KEPT_SEARCHES);
    return search.rows;
  }
}

export interface MediaGroup {
  name: string;
  items: MediaRow[];
}

const ALL_MEDIA = "All media";

function groupName(item: MediaRow, presentations: ReadonlyMap<number, Presentation>, grouping: Grouping): string {
  switch (grouping) {
    case "Type":
      return mediaType(item.file_name);
    case "Category": {
      const names = categoriesOf(presentations, item.id);
      return names.length === 0 ? "Uncategorized" : names.join(", ");
    }
    case "Usage":
      return item.uses > 0 ? "Linked" : "Unlinked";
    default:
      return ALL_MEDIA;
  }
}

// Groups sorted by name; each keeps the order of the items given.
export function groupMedia(items: readonly MediaRow[], presentations: ReadonlyMap<number, Presentation>, grouping: Grouping): MediaGroup[] {
  if (grouping === "None") return items.length === 0 ? [] : [{ name: ALL_MEDIA, items: items.slice() }];
  const groups = new Map<string, MediaRow[]>();
  for (const item of items) {
    const name = groupName(item, presentations, grouping);
    const group = groups.get(name);
    if (group) group.push(item);
    else groups.set(name, [item]);
  }
  return [...groups].map(([name, members]) => ({ name, items: members })).sort((a, b) => a.name.localeCompare(b.name));
}

// A slide: a shown item whose file is there and is a picture.
export function isSlide(item: MediaRow): boolean {
  return item.exists && isPicture(item.file_name);
}

// The slideshow's pictures.
export function slidePictures(items: readonly MediaRow[]): MediaRow[] {
  return items.filter(isSlide);
}

// "1 file is missing.", "3 files are missing."
export function missingText(count: number): string {
  return `${count} ${count === 1 ? "file is" : "files are"} missing.`;
}

// "12 items", or "3 items of 12" while a filter is on.
export function countText(shown: number, all: number, filtered: boolean): string {
  const items = `${shown} ${shown === 1 ? "item" : "items"}`;
  return filtered ? `${items} of ${all}` : items;
}

// The size in KB, rounded up.
export function sizeText(size: number | null): string | null {
  return size === null ? null : `${Math.ceil(size / 1024)} KB`;
}
