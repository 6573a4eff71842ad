// What a book prints under its privacy options: the items withheld with their reason (private
// ones unlisted), and the book's own texts with the names of hidden or masked people replaced,
// each place where a name was found listed for the composer's warning.
import type { DatePreferences } from "../../format/dateDisplay";
import { PeopleCache } from "../buildReport";
import type { ReportData, ReportMedia } from "../reportData";
import { includedPeople, maskedHeading, type ModelPerson, type PeopleModel } from "../reportModel";
import { ITEM_LABELS, type Book, type BookItem, type Privacy, type Preparer } from "./bookModel";

export const PRIVATE_ITEM = "marked private";
export const HIDDEN_PERSON = "its person is hidden by the privacy options";
export const LOOSER_STORY = "it was drafted with less strict privacy options; rebuild it from the tree";
export const MISSING_FILE = "the file is no longer in the tree";
export const HIDDEN_FILE = "the file is private or linked to hidden people";

export interface Withheld {
  label: string;
  reason: string;
}

export interface MaskedPlace {
  place: string;
  names: string[];
}

export interface BookPlan {
  name: string;
  footer: string;
  preparer: Preparer;
  // The items printed, in order, their texts masked.
  items: BookItem[];
  withheld: Withheld[];
  masked: MaskedPlace[];
}

export const PICTURE_EXTENSIONS = ["png", "jpg", "jpeg", "gif", "bmp", "webp"];
const extensionOf = (fileName: string) => /\.([^./\\]+)$/.exec(fileName)?.[1]?.toLowerCase() ?? "";
export const isPdfFile = (fileName: string) => extensionOf(fileName) === "pdf";
export const isBookFile = (fileName: string) => isPdfFile(fileName) || PICTURE_EXTENSIONS.includes(extensionOf(fileName));

// Whether a person shows unmasked under the options.
const shownPerson = (model: PeopleModel, id: number) => model.people.get(id)?.masked === false;

export function mediaReason(media: ReportMedia | undefined, model: PeopleModel, privacy: Privacy): string | null {
  if (!media) return MISSING_FILE;
  if (media.private && !privacy.includePrivate) return HIDDEN_FILE;
  const links = media.links ?? [];
  const shownLink = (link: ReportMedia["links"][number]) => (privacy.includePrivate || !link.private) && (link.kind !== "person" || shownPerson(model, link.id));
  return links.length > 0 && !links.some(shownLink) ? HIDDEN_FILE : null;
}

// A story drafted with private records while the book leaves them out, or without privatizing
// while the book privatizes, is less strict; one with no record of its options counts as both.
export function looserThan(builtWith: Privacy | null, book: Privacy): boolean {
  const drafted = builtWith ?? { includePrivate: true, privatizeLiving: false };
  return (drafted.includePrivate && !book.includePrivate) || (!drafted.privatizeLiving && book.privatizeLiving);
}

function itemReason(item: BookItem, model: PeopleModel, media: ReadonlyMap<number, ReportMedia>, privacy: Privacy): string | null {
  if (item.private && !privacy.includePrivate) return PRIVATE_ITEM;
  if (item.type === "story") {
    if (!shownPerson(model, item.rootId)) return HIDDEN_PERSON;
    if (looserThan(item.builtWith, privacy)) return LOOSER_STORY;
  }
  if (item.type === "media") return mediaReason(media.get(item.mediaId), model, privacy);
  return null;
}

// Replaces the withheld names of each text, noting the places where some were found.
class Masker {
  readonly places: MaskedPlace[] = [];
  constructor(
    private readonly model: PeopleModel,
    private readonly shown: readonly ModelPerson[],
  ) {}

  mask(text: string, place: string): string {
    const masked = maskedHeading(text, this.model, this.shown);
    if (masked.found.length > 0) this.places.push({ place, names: [...new Set(masked.found)] });
    return masked.text;
  }
}

function maskedItem(item: BookItem, number: number, masker: Masker): BookItem {
  const place = `Item ${number}`;
  const title = masker.mask(item.title, `${place} title`);
  if (item.type === "title" || item.type === "text" || item.type === "placeholder") return { ...item, title, text: masker.mask(item.text, `${place} text`) };
  if (item.type === "media") return { ...item, title, caption: masker.mask(item.caption, `${place} caption`) };
  if (item.type === "story") {
    const sections = item.sections.map((section, index) => ({
      title: masker.mask(section.title, `${place} section ${index + 1} title`),
      text: masker.mask(section.text, `${place} section ${index + 1} text`),
    }));
    return { ...item, title, sections };
  }
  if (item.type === "report" || item.type === "chart") {
    const options = { ...item.definition.options, title: masker.mask(item.definition.options.title, `${place} saved title`) };
    return { ...item, title, definition: { ...item.definition, options } } as BookItem;
  }
  return { ...item, title };
}

// The people a chart item's boxes show unmasked.
export type ChartPeople = (item: Extract<BookItem, { type: "chart" }>) => readonly number[];

// The people the printed report and chart items show anyway: their names stay in the book's texts.
function shownAnyway(items: readonly BookItem[], privacy: Privacy, model: PeopleModel, chartPeople: ChartPeople): ModelPerson[] {
  return items.flatMap((item) => {
    if (item.type === "report") return includedPeople(model, { ...item.definition.options, ...privacy }, item.definition.rootId);
    if (item.type === "chart") return chartPeople(item).flatMap((id) => model.people.get(id) ?? []);
    return [];
  });
}

export const privacyOf = (book: Book): Privacy => ({ includePrivate: book.options.includePrivate, privatizeLiving: book.options.privatizeLiving });

export function peopleUnder(cache: PeopleCache, book: Book, currentYear: number, prefs: DatePreferences): PeopleModel {
  return cache.get({ kind: "individuals", options: book.options, primaryId: null, currentYear, prefs });
}

export function planBook(book: Book, data: ReportData, model: PeopleModel, chartPeople: ChartPeople = () => []): BookPlan {
  const privacy = privacyOf(book);
  const media = new Map((data.media ?? []).map((entry) => [entry.id, entry]));
  const withheld: Withheld[] = [];
  const kept: { item: BookItem; number: number }[] = [];
  book.items.forEach((item, index) => {
    const reason = itemReason(item, model, media, privacy);
    if (reason === null) kept.push({ item, number: index + 1 });
    else if (reason !== PRIVATE_ITEM) withheld.push({ label: item.title.trim() || ITEM_LABELS[item.type], reason });
  });
  const masker = new Masker(model, shownAnyway(kept.map((entry) => entry.item), privacy, model, chartPeople));
  const name = masker.mask(book.name, "Book name");
  const footer = masker.mask(book.options.footer, "Footer text");
  const items = kept.map((entry) => maskedItem(entry.item, entry.number, masker));
  const field = (key: "name" | "address" | "phone" | "email") => masker.mask(book.preparer[key], `Preparer ${key}`);
  const preparer = { ...book.preparer, name: field("name"), address: field("address"), phone: field("phone"), email: field("email") };
  return { name, footer, preparer, items, withheld, masked: masker.places };
}
