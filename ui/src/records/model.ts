// The records the record editors read, as `get_person` and the attachment commands answer them.
import type { LinkTarget, PersonDetail, PersonName } from "../backend/records";
import { displayDate, yearOf } from "../format/dateDisplay";

export type { LinkTarget };

export interface Fact {
  id: number;
  owner: LinkTarget;
  tag: string;
  name?: string | null;
  date?: { display?: string | null } | null;
  date_raw?: string | null;
  place?: string | null;
  description?: string | null;
  status?: string | null;
  preferred?: boolean;
  private?: boolean;
  citation_count?: number;
  note_count?: number;
  media_count?: number;
  web_link_count?: number;
  task_count?: number;
}

export interface RelativeSummary {
  id: number;
  display_name?: string;
  sex?: string;
  birth?: string | null;
  death?: string | null;
}

export interface Relative {
  person: RelativeSummary;
  relationship_id: number;
  nature?: string | null;
  // The side of the couple the parent (or, for a child, the person) stands on: "father" is the
  // couple's first partner, "mother" the second.
  link_side?: string | null;
  preferred?: boolean;
  child_order?: number;
}

export interface Note {
  id: number;
  target?: LinkTarget;
  category?: string | null;
  text: string;
  private?: boolean;
  format?: string | null;
}

export interface WebLink {
  id: number;
  target?: LinkTarget;
  title?: string | null;
  url: string;
}

export interface Task {
  id: number;
  target?: LinkTarget | null;
  category?: number | null;
  priority?: number | null;
  due_date?: string | null;
  complete?: boolean;
  text: string;
}

// A task's priority labels, by its number.
export const PRIORITIES: readonly string[] = ["Low", "Normal", "High", "Urgent"];

export interface MediaRecord {
  id: number;
  file_name: string;
  caption?: string | null;
  exists?: boolean;
  portrait?: boolean;
}

// A name of the person with all its parts, as stored.
export interface StoredName extends PersonName {
  id?: number;
  kind?: string;
  prefix?: string | null;
  suffix?: string | null;
  nickname?: string | null;
}

// A person as `get_person` answers: the frame's detail with what the editors read besides.
export interface PersonRecord extends Omit<PersonDetail, "facts" | "spouses"> {
  sex?: string;
  private?: boolean;
  names?: StoredName[];
  facts?: Fact[];
  parents?: Relative[];
  spouses?: Relative[];
  children?: Relative[];
  notes?: Note[];
  auto_reference?: string | null;
}

const FACT_NAMES: Readonly<Record<string, string>> = {
  BIRT: "Birth",
  DEAT: "Death",
  MARR: "Marriage",
  BURI: "Burial",
  CREM: "Cremation",
};

export function factName(fact: { tag: string; name?: string | null }): string {
  const own = fact.name?.trim();
  return own ? own : (FACT_NAMES[fact.tag] ?? fact.tag);
}

// The stored date as the user reads it in a field, in GEDCOM form.
export function storedDateText(fact: Fact | null | undefined): string {
  return fact?.date?.display ?? fact?.date_raw ?? "";
}

// The person's preferred fact of the tag, else the first, leaving `leftOut` (a fact being
// edited) out.
export function preferredFact(person: { facts?: Fact[] }, tag: string, leftOut: number | null = null): Fact | undefined {
  const facts = (person.facts ?? []).filter((fact) => fact.tag === tag && fact.id !== leftOut);
  return facts.find((candidate) => candidate.preferred) ?? facts[0];
}

export function lifeYear(person: { facts?: Fact[] }, tag: string, leftOut: number | null = null): number | undefined {
  const fact = preferredFact(person, tag, leftOut);
  return fact ? yearOf(storedDateText(fact)) : undefined;
}

// A fact in one line: its name, date and place, each that it has, joined by `separator`.
export function factSummary(fact: Fact, separator: string): string {
  return [factName(fact), displayDate(storedDateText(fact)), fact.place ?? ""].filter((part) => part !== "").join(separator);
}

// The given name and surname of the preferred name, else of the first; empty without either.
export function preferredNameText(person: { names?: PersonName[] }): string {
  const names = person.names ?? [];
  const name = names.find((candidate) => candidate.preferred) ?? names[0];
  return [name?.given, name?.surname].filter((part) => part).join(" ");
}

export function personDisplayName(person: { id: number; names?: PersonName[] }): string {
  const text = preferredNameText(person);
  return text === "" ? `Person #${person.id}` : text;
}

const KIND_WORDS: Readonly<Record<string, string>> = {
  person: "person",
  relationship: "relationship",
  fact: "fact",
  master_source: "source",
  citation: "source citation",
  repository: "repository",
  media_item: "media item",
  place: "place",
};

// The kind of a record as a sentence names it.
export function kindWord(kind: string): string {
  return KIND_WORDS[kind] ?? "record";
}

export function capitalised(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}
