// What Find Individual lists and in which order: the properties to search by, the people whose
// names, dates or texts of that property hold the typed text, and the sorting of the columns.
import { displayDate } from "../../format/dateDisplay";

export interface FactTypeChoice {
  tag: string;
  name: string;
  class?: string | null;
}

// One person as the back end offers them for a property: what can match, and the columns.
export interface IndividualCandidate {
  id: number;
  display_name: string;
  birth?: string | null;
  death?: string | null;
  names: string[];
  dates: string[];
  texts: string[];
}

export type SortColumn = "name" | "birth" | "death";
export interface SortOrder {
  column: SortColumn;
  descending: boolean;
}

const ignoringCaseAndAccents = new Intl.Collator(undefined, { sensitivity: "base" });
const ignoringCase = new Intl.Collator(undefined, { sensitivity: "accent" });

// "Name" first, then each fact type once by its name (the first of equal names wins), sorted
// by name without regard to case or accents.
export function propertyChoices(types: readonly FactTypeChoice[]): FactTypeChoice[] {
  const seen = new Set<string>();
  const unique = types.filter((type) => {
    const key = type.name.toLowerCase();
    if (seen.has(key) || type.tag === "NAME") return false;
    seen.add(key);
    return true;
  });
  return [{ tag: "NAME", name: "Name" }, ...unique.sort((a, b) => ignoringCaseAndAccents.compare(a.name, b.name))];
}

// Trimmed, lower-cased, each run of white space one blank: how both sides are compared.
export function searchForm(text: string): string {
  return text.trim().toLowerCase().replace(/\s+/g, " ");
}

// A candidate with the forms of everything of it that can match, made once for all searches.
export interface Searchable {
  candidate: IndividualCandidate;
  forms: string[];
}

export function searchable(candidates: readonly IndividualCandidate[]): Searchable[] {
  return candidates.map((candidate) => {
    const dates = candidate.dates.flatMap((date) => [date, displayDate(date)]);
    return { candidate, forms: [...candidate.names, ...dates, ...candidate.texts].map(searchForm) };
  });
}

// The candidates with a name, date or text that holds the text; none for a blank text.
export function matching(list: readonly Searchable[], text: string): IndividualCandidate[] {
  const wanted = searchForm(text);
  if (wanted === "") return [];
  return list.filter(({ forms }) => forms.some((form) => form.includes(wanted))).map(({ candidate }) => candidate);
}

// The first number of three or four digits, as four digits; undated sorts after every year.
export function dateSortKey(date: string | null | undefined): string {
  const year = /(?<!\d)\d{3,4}(?!\d)/.exec(date ?? "");
  return year ? year[0].padStart(4, "0") : "9999";
}

function columnKey(candidate: IndividualCandidate, column: SortColumn): string {
  if (column === "name") return candidate.display_name;
  return dateSortKey(column === "birth" ? candidate.birth : candidate.death);
}

export function sortCandidates(rows: readonly IndividualCandidate[], order: SortOrder | null): IndividualCandidate[] {
  if (!order) return [...rows];
  const sign = order.descending ? -1 : 1;
  const compare = order.column === "name" ? ignoringCase.compare : (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
  return [...rows].sort((a, b) => sign * compare(columnKey(a, order.column), columnKey(b, order.column)));
}

// A click on a column sorts by it ascending, a second click descending.
export function nextOrder(order: SortOrder | null, column: SortColumn): SortOrder {
  return order?.column === column && !order.descending ? { column, descending: true } : { column, descending: false };
}
