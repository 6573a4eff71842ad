// What the report kinds share: their inputs, fact texts, date keys, relation labels and the
// labels of linked records.
import { MONTHS, yearOf, type DatePreferences } from "../../format/dateDisplay";
import type { ReportCitationRef, ReportData, ReportFact } from "../reportData";
import { factDate, type Block, type ModelCouple, type ModelPerson, type PeopleModel, type TableBlock } from "../reportModel";
import type { ReportOptions } from "../reportOptions";

export interface KindContext {
  data: ReportData;
  model: PeopleModel;
  included: ModelPerson[];
  includedIds: Set<number>;
  primary: ModelPerson | null;
  options: ReportOptions;
  currentYear: number;
  prefs: DatePreferences;
}

export interface KindBuild {
  blocks: Block[];
  message?: string;
  titleRule?: boolean;
}

export type KindBuilder = (context: KindContext) => KindBuild;

// The date, " in " and the place; either alone; or nothing.
export function factText(fact: ReportFact | undefined, prefs: DatePreferences): string {
  if (!fact) return "";
  const date = factDate(fact, prefs);
  const place = (fact.place ?? "").trim();
  if (date && place) return `${date} in ${place}`;
  return date || (place ? `in ${place}` : "");
}

export function factName(fact: ReportFact): string {
  return (fact.name ?? "").trim() || fact.tag;
}

export function joinedText(separator: string, ...parts: (string | null | undefined)[]): string {
  return parts.map((text) => (text ?? "").trim()).filter((text) => text !== "").join(separator);
}

export interface DayMonth {
  day?: number;
  month?: number;
  year?: number;
}

// Day (only directly before a month), month and year of a stored date.
export function dateParts(text: string | null | undefined): DayMonth {
  const words = (text ?? "").toUpperCase().split(/\s+/);
  const result: DayMonth = { year: yearOf(text ?? "") };
  const at = words.findIndex((word) => MONTHS.includes(word.slice(0, 3)) && /^[A-Z]+\.?$/.test(word));
  if (at >= 0) {
    result.month = MONTHS.indexOf(words[at].slice(0, 3)) + 1;
    const day = at > 0 ? Number(words[at - 1]) : NaN;
    if (Number.isInteger(day) && day >= 1 && day <= 31) result.day = day;
  }
  return result;
}

// Dated facts in date order; a date without a year after every dated one.
export function dateOrderKey(text: string | null | undefined): number {
  const parts = dateParts(text);
  if (parts.year === undefined) return Number.POSITIVE_INFINITY;
  return parts.year * 10000 + (parts.month ?? 0) * 100 + (parts.day ?? 0);
}

export function storedDate(fact: ReportFact | undefined): string {
  return fact ? (fact.date_raw ?? fact.date?.display ?? "") : "";
}

const COUPLE_TYPES: Record<string, string> = {
  spouse: "Spouse",
  partner: "Partner",
  friend: "Friend",
  single: "Single",
  private: "Private",
  other: "Other",
  unknown: "Unknown",
};
const COUPLE_STATUSES: Record<string, string> = {
  ongoing: "Ongoing",
  divorced: "Divorced",
  separated: "Separated",
  annulled: "Annulled",
  deceased: "Deceased",
  none: "None",
  private: "Private",
  other: "Other",
  unknown: "Unknown",
};

export function coupleRelationLabel(couple: ModelCouple): string {
  const nature = (couple.record.nature ?? "").trim().toLowerCase();
  const status = (couple.record.status ?? "").trim().toLowerCase();
  const type = COUPLE_TYPES[nature] ?? (status === "partnered" ? "Partner" : "Spouse");
  return `${type} - ${COUPLE_STATUSES[status] ?? "Ongoing"}`;
}

const PARENT_NATURES: Record<string, string> = {
  birth: "Biological",
  natural: "Biological",
  adopted: "Adopted",
  step: "Step",
  foster: "Foster",
  guardian: "Guardian",
  sealed: "Sealed",
  unknown: "Unknown",
  private: "Private",
};

export function parentNatureLabel(nature: string): string {
  const key = nature.trim().toLowerCase();
  return PARENT_NATURES[key] ?? (key ? key[0].toUpperCase() + key.slice(1) : "Biological");
}

export function personName(context: KindContext, id: number | null | undefined): string | null {
  const person = id === null || id === undefined ? undefined : context.model.people.get(id);
  return person ? person.name : null;
}

// A person's label for a linked record: present, not masked and, when the report is scoped,
// included.
export function personLabel(context: KindContext, id: number): string | null {
  const person = context.model.people.get(id);
  if (!person || person.masked) return null;
  if (context.options.scope !== "all" && !context.includedIds.has(id)) return null;
  return person.name;
}

export function coupleLabel(context: KindContext, couple: ModelCouple): string | null {
  const people = couple.partners.map((id) => context.model.people.get(id));
  if (couple.partners.length < 2 || people.some((person) => !person || person.masked)) return null;
  if (context.options.scope !== "all" && !couple.partners.some((id) => context.includedIds.has(id))) return null;
  return people.map((person) => person!.name).join(" & ");
}

// Couples with at least one included partner, in id order.
export function includedCouples(context: KindContext): ModelCouple[] {
  return [...context.model.couples.values()].filter((couple) => couple.partners.some((id) => context.includedIds.has(id)));
}

export function dividerStyle(context: KindContext, kindDefault: boolean, style: "dotted" | "solid" = "dotted"): TableBlock["divider"] {
  return (context.options.divider ?? kindDefault) ? style : "none";
}

export function table(columns: (string | TableBlock["columns"][number])[], rows: TableBlock["rows"], extra: Partial<TableBlock> = {}): TableBlock {
  return {
    type: "table",
    header: "line",
    divider: "none",
    columns: columns.map((column) => (typeof column === "string" ? { label: column } : column)),
    rows,
    ...extra,
  };
}

export function isMale(person: ModelPerson | undefined): boolean {
  return (person?.sex ?? "").toUpperCase().startsWith("M");
}

export function isFemale(person: ModelPerson | undefined): boolean {
  return (person?.sex ?? "").toUpperCase().startsWith("F");
}

// The citations of each fact, by fact id, in the snapshot's order.
export function citationsByFact(data: ReportData): Map<number, ReportCitationRef[]> {
  const byFact = new Map<number, ReportCitationRef[]>();
  for (const citation of data.citations ?? []) {
    const list = byFact.get(citation.fact_id);
    if (list) list.push(citation);
    else byFact.set(citation.fact_id, [citation]);
  }
  return byFact;
}
