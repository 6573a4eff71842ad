// A person's timeline: the years it asks historical events for, its entries in time order,
// the age at each and where each lies on the track.
import { historicalYears } from "../backend/bridge";
import { MONTHS, yearOf } from "../format/dateDisplay";
import type { HistoricalEventRecord } from "./HistoricalEventsDialog";
import { factName, storedDateText, type Fact } from "./model";

function earliest(facts: readonly Fact[], tags: readonly string[]): number | undefined {
  for (const tag of tags) {
    const years = facts.filter((fact) => fact.tag === tag).flatMap((fact) => yearOf(storedDateText(fact)) ?? []);
    if (years.length > 0) return Math.min(...years);
  }
  return undefined;
}

// From the first of birth, christening or baptism to the first of death, burial or cremation;
// without an end, a hundred years on but not past this year. No start, no range.
export function timelineRange(facts: readonly Fact[], currentYear: number): { from: number; to: number } | null {
  const from = earliest(facts, ["BIRT", "CHR", "BAPM"]);
  if (from === undefined) return null;
  const to = earliest(facts, ["DEAT", "BURI", "CREM"]) ?? Math.min(from + 100, currentYear);
  return { from, to: Math.max(from, to) };
}

// One entry of a timeline: a fact of the person, or a historical event of their years.
export interface TimelineEvent {
  key: string;
  tag: string;
  name: string;
  description: string;
  // The date as stored (a fact's) or the years text (a historical event's).
  date: string;
  place: string;
  year: number | undefined;
  order: number;
  range: boolean;
  historical: boolean;
}

// An optional day, an optional month word and a year of three or four digits.
const DATE_PARTS = /(?:\b(\d{1,2})\s+)?(?:\b([A-Za-z]{3})[A-Za-z]*\.?\s+)?(\d{3,4})(?!\d)/;
// After every dated entry.
const NO_YEAR_ORDER = Number.MAX_SAFE_INTEGER;

export interface DateParts {
  year: number;
  month: number;
  day: number;
}

// The year, month and day a date text writes (month and day 0 when it does not).
export function dateParts(text: string): DateParts | undefined {
  const match = DATE_PARTS.exec(text);
  if (!match) return undefined;
  const month = match[2] ? MONTHS.indexOf(match[2].toUpperCase()) + 1 : 0;
  const day = match[1] && month > 0 ? Number(match[1]) : 0;
  return { year: Number(match[3]), month, day };
}

export function dateOrder(text: string): number {
  const parts = dateParts(text);
  return parts ? parts.year * 10000 + parts.month * 100 + parts.day : NO_YEAR_ORDER;
}

export function factEvent(fact: Fact): TimelineEvent {
  const date = storedDateText(fact);
  return {
    key: `fact-${fact.id}`,
    tag: fact.tag,
    name: factName(fact),
    description: fact.description ?? "",
    date,
    place: fact.place ?? "",
    year: dateParts(date)?.year,
    order: dateOrder(date),
    range: /BET|FROM/.test(date.toUpperCase()),
    historical: false,
  };
}

export function historicalEntry(event: HistoricalEventRecord): TimelineEvent {
  return {
    key: `hist-${event.id}`,
    tag: "HIST",
    name: event.name,
    description: event.description ?? "",
    date: historicalYears(event),
    place: event.place ?? "",
    year: event.start_year,
    order: event.start_year * 10000 + 9999,
    range: event.end_year !== null && event.end_year !== undefined && event.end_year !== event.start_year,
    historical: true,
  };
}

// The person's dated facts and the historical events given, in time order.
export function timelineEvents(facts: readonly Fact[], historical: readonly HistoricalEventRecord[]): TimelineEvent[] {
  const own = facts.filter((fact) => storedDateText(fact).trim() !== "").map(factEvent);
  return [...own, ...historical.map(historicalEntry)].sort((a, b) => a.order - b.order);
}

const exact = (parts: DateParts | undefined): parts is DateParts => parts !== undefined && parts.month > 0 && parts.day > 0;

// The age at an event: exact when both dates give day, month and year, else "about" the years
// between; nothing before the birth or without both years.
export function ageAt(birthDate: string | undefined, event: TimelineEvent): string {
  const birth = birthDate === undefined ? undefined : dateParts(birthDate);
  if (!birth || event.year === undefined || event.order < dateOrder(birthDate!)) return "";
  const years = event.year - birth.year;
  const parts = event.historical ? undefined : dateParts(event.date);
  if (exact(birth) && exact(parts)) {
    const before = parts.month * 100 + parts.day < birth.month * 100 + birth.day;
    return String(before ? years - 1 : years);
  }
  return `about ${years}`;
}

const TAG_COLOURS: Readonly<Record<string, string>> = {
  BIRT: "#4caf50",
  DEAT: "#9e9e9e",
  BURI: "#795548",
  MARR: "#e91e63",
  DIV: "#f44336",
  EDUC: "#2196f3",
  OCCU: "#ff9800",
  RESI: "#9c27b0",
  IMMI: "#00bcd4",
  EMIG: "#00bcd4",
  CENS: "#607d8b",
  MILI: "#673ab7",
  BAPM: "#3f51b5",
  CHR: "#3f51b5",
  HIST: "#b0a48a",
};

export function tagColour(tag: string): string {
  return TAG_COLOURS[tag] ?? "var(--accent)";
}

// Where a year lies on a track from `first` to `last`, as a fraction of its width.
export function trackPosition(year: number, first: number, last: number): number {
  return first === last ? 0.5 : (year - first) / (last - first);
}
