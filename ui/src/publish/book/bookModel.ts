// Books as the tree keeps them in "publish.saved_books": the record, its items, reading a stored
// list back (unreadable entries and items dropped, texts cut, missing ids made anew) and the new
// book and items the composer starts from.
import { readSavedCharts, type SavedChart } from "../charts/savedCharts";
import { defaultOptions, readStoredOptions, type ReportOptions } from "../reportOptions";
import { readSavedReports, type SavedReport } from "../savedReports";

export const TEXT_LIMIT = 20000;
export const DEFAULT_NAME = "Family book";
export const DEFAULT_OPACITY = 0.12;
export const OPACITY_RANGE = { min: 0.05, max: 0.5, step: 0.05 } as const;

export type Border = "none" | "single" | "double" | "corners";
export const BORDERS: readonly Border[] = ["none", "single", "double", "corners"];

export interface Decoration {
  border: Border;
  backgroundMediaId: number;
  backgroundOpacity: number;
}

export interface Preparer {
  name: string;
  address: string;
  phone: string;
  email: string;
  show: boolean;
}

export interface StorySection {
  title: string;
  text: string;
}

export interface Privacy {
  includePrivate: boolean;
  privatizeLiving: boolean;
}

interface ItemBase {
  id: string;
  title: string;
  private: boolean;
}

export type ItemFields =
  | { type: "title" | "text" | "placeholder"; text: string }
  | { type: "toc" | "blank" }
  | { type: "report"; definition: SavedReport }
  | { type: "chart"; definition: SavedChart }
  | { type: "story"; rootId: number; sections: StorySection[]; builtWith: Privacy | null }
  | { type: "media"; mediaId: number; caption: string };

export type BookItem = ItemBase & ItemFields;

export type ItemType = BookItem["type"];

export const ITEM_LABELS: Record<ItemType, string> = {
  title: "Title page",
  toc: "Table of contents",
  text: "Text page",
  blank: "Blank page",
  placeholder: "Placeholder page",
  report: "Saved report",
  chart: "Saved chart",
  story: "Story",
  media: "Picture or PDF",
};

export interface Book {
  id: string;
  name: string;
  options: ReportOptions;
  items: BookItem[];
  decoration: Decoration;
  preparer: Preparer;
}

const ID_CHARACTERS = "0123456789abcdefghijklmnopqrstuvwxyz";

export function newId(prefix: string, now = Date.now(), random = Math.random): string {
  let tail = "";
  for (let index = 0; index < 7; index += 1) tail += ID_CHARACTERS[Math.floor(random() * ID_CHARACTERS.length)];
  return `${prefix}-${now}-${tail}`;
}

export const cut = (text: string, limit = TEXT_LIMIT) => [...text].slice(0, limit).join("");
const textOf = (value: unknown, limit = TEXT_LIMIT): string | null => (typeof value === "string" ? cut(value, limit) : null);
const isRecord = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === "object" && !Array.isArray(value);
const positiveId = (value: unknown): number | null => (typeof value === "number" && Number.isInteger(value) && value > 0 ? value : null);

const TITLED_TEXTS: Partial<Record<ItemType, string>> = { title: "Title page", toc: "Contents", text: "Text page", blank: "Blank page", placeholder: "Reserved page" };

// An item added with one of the page buttons.
export function newPage(type: "title" | "toc" | "text" | "blank" | "placeholder"): BookItem {
  const base = { id: newId("item"), title: TITLED_TEXTS[type]!, private: false };
  return type === "toc" || type === "blank" ? { ...base, type } : { ...base, type, text: "" };
}

export function newBook(currentYear: number): Book {
  return {
    id: newId("book"),
    name: DEFAULT_NAME,
    options: { ...defaultOptions(currentYear), printTime: false },
    items: [
      { id: newId("item"), type: "title", title: DEFAULT_NAME, private: false, text: "Prepared with Kivora" },
      { id: newId("item"), type: "toc", title: "Contents", private: false },
    ],
    decoration: { border: "none", backgroundMediaId: 0, backgroundOpacity: DEFAULT_OPACITY },
    preparer: { name: "", address: "", phone: "", email: "", show: true },
  };
}

function readSections(value: unknown): StorySection[] | null {
  if (!Array.isArray(value)) return null;
  const sections = value.flatMap((section) => {
    const title = isRecord(section) ? textOf(section.title, 500) : null;
    const text = isRecord(section) ? textOf(section.text) : null;
    return title !== null && text !== null ? [{ title, text }] : [];
  });
  return sections;
}

function readPrivacy(value: unknown): Privacy | null {
  if (!isRecord(value) || typeof value.includePrivate !== "boolean" || typeof value.privatizeLiving !== "boolean") return null;
  return { includePrivate: value.includePrivate, privatizeLiving: value.privatizeLiving };
}

// The type's own fields of a stored item, or null when they are invalid.
function readFields(entry: Record<string, unknown>, currentYear: number): ItemFields | null {
  const type = entry.type;
  if (type === "toc" || type === "blank") return { type };
  if (type === "title" || type === "text" || type === "placeholder") {
    const text = entry.text === undefined ? "" : textOf(entry.text);
    return text === null ? null : { type, text };
  }
  if (type === "report") {
    const definition = isRecord(entry.definition) ? readSavedReports([entry.definition], currentYear)[0] : undefined;
    return definition ? { type, definition } : null;
  }
  if (type === "chart") {
    const definition = isRecord(entry.definition) ? readSavedCharts([entry.definition])[0] : undefined;
    return definition ? { type, definition } : null;
  }
  if (type === "story") {
    const rootId = positiveId(entry.rootId);
    const sections = readSections(entry.sections);
    return rootId !== null && sections !== null ? { type, rootId, sections, builtWith: readPrivacy(entry.builtWith) } : null;
  }
  if (type === "media") {
    const mediaId = positiveId(entry.mediaId);
    const caption = entry.caption === undefined ? "" : textOf(entry.caption, 2000);
    return mediaId !== null && caption !== null ? { type, mediaId, caption } : null;
  }
  return null;
}

function readItem(entry: unknown, currentYear: number): BookItem | null {
  if (!isRecord(entry)) return null;
  const title = textOf(entry.title);
  const fields = title === null ? null : readFields(entry, currentYear);
  if (title === null || fields === null) return null;
  const id = typeof entry.id === "string" && entry.id !== "" ? entry.id : newId("item");
  return { id, title, private: entry.private === true, ...fields };
}

function readDecoration(value: unknown): Decoration {
  const stored = isRecord(value) ? value : {};
  const border = BORDERS.includes(stored.border as Border) ? (stored.border as Border) : "none";
  const opacity = typeof stored.backgroundOpacity === "number" && Number.isFinite(stored.backgroundOpacity) ? stored.backgroundOpacity : DEFAULT_OPACITY;
  return {
    border,
    backgroundMediaId: positiveId(stored.backgroundMediaId) ?? 0,
    backgroundOpacity: Math.min(OPACITY_RANGE.max, Math.max(OPACITY_RANGE.min, opacity)),
  };
}

const PREPARER_LIMITS = { name: 500, address: 2000, phone: 200, email: 500 } as const;

function readPreparer(value: unknown): Preparer {
  const stored = isRecord(value) ? value : {};
  const field = (key: keyof typeof PREPARER_LIMITS) => textOf(stored[key], PREPARER_LIMITS[key]) ?? "";
  return { name: field("name"), address: field("address"), phone: field("phone"), email: field("email"), show: stored.show !== false };
}

// The books of a stored list; entries without a text name or an items list are dropped.
export function readBooks(entries: readonly Record<string, unknown>[], currentYear: number): Book[] {
  return entries.flatMap((entry) => {
    if (typeof entry.name !== "string" || !Array.isArray(entry.items)) return [];
    return [
      {
        id: typeof entry.id === "string" && entry.id !== "" ? entry.id : newId("book"),
        name: cut(entry.name),
        options: readStoredOptions(entry.options, currentYear),
        items: entry.items.flatMap((item) => readItem(item, currentYear) ?? []),
        decoration: readDecoration(entry.decoration),
        preparer: readPreparer(entry.preparer),
      },
    ];
  });
}

export function hasPreparer(preparer: Preparer): boolean {
  return preparer.show && [preparer.name, preparer.address, preparer.phone, preparer.email].some((field) => field.trim() !== "");
}
