// The Media workspace's records as the back end sends them, what kind of file an item holds,
// and the collection's filtering and grouping.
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

// What the search looks in: caption and file name, lower-cased. Made once a list, not once a key.
const searchTexts = new WeakMap<MediaRow, string>();

function searchText(item: MediaRow): string {
  let text = searchTexts.get(item);
  if (text === undefined) {
    text = `${item.caption ?? ""} ${item.file_name}`.toLowerCase();
    searchTexts.set(item, text);
  }
  return text;
}

export function filterMedia(items: readonly MediaRow[], presentations: ReadonlyMap<number, Presentation>, filter: CollectionFilter): MediaRow[] {
  const needle = filter.search.toLowerCase();
  return items.filter((item) => {
    if (filter.missingOnly && item.exists) return false;
    if (filter.type === "Unlinked" ? item.uses > 0 : filter.type !== "All" && mediaType(item.file_name) !== filter.type) return false;
    if (filter.category !== null && !categoriesOf(presentations, item.id).includes(filter.category)) return false;
    return searchText(item).includes(needle);
  });
}

export interface MediaGroup {
  name: string;
  items: MediaRow[];
}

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
      return "All media";
  }
}

// Groups sorted by name; each keeps the order of the items given.
export function groupMedia(items: readonly MediaRow[], presentations: ReadonlyMap<number, Presentation>, grouping: Grouping): MediaGroup[] {
  const groups = new Map<string, MediaRow[]>();
  for (const item of items) {
    const name = groupName(item, presentations, grouping);
    const group = groups.get(name);
    if (group) group.push(item);
    else groups.set(name, [item]);
  }
  return [...groups].map(([name, members]) => ({ name, items: members })).sort((a, b) => a.name.localeCompare(b.name));
}

// The slideshow's pictures: the shown items whose file is there.
export function slidePictures(items: readonly MediaRow[]): MediaRow[] {
  return items.filter((item) => item.exists && isPicture(item.file_name));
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
