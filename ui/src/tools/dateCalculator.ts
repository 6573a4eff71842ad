// The date calculator's requests and the sentences that read its replies.
import { countPhrase } from "../format/counts";

export type DateMode = "difference" | "birth" | "event";

export interface Ymd {
  years: number;
  months: number;
  days: number;
}

export interface DateDifference {
  exact: boolean;
  approximate: boolean;
  reversed: boolean;
  nominal?: Ymd | null;
  min?: Ymd | null;
  max?: Ymd | null;
  from: string;
  to: string;
  text: string;
}

export interface DateFromAge {
  range: string;
  estimate: string;
  exact: boolean;
}

export interface DateEntry {
  mode: DateMode;
  first: string;
  second: string;
  years: string;
  months: string;
  days: string;
}

export interface DateRequest {
  command: "tools_date_difference" | "tools_date_from_age";
  args: Record<string, unknown>;
}

export const FIRST_DATE_LABEL: Readonly<Record<DateMode, string>> = { difference: "First date", birth: "Event date", event: "Birth date" };

const blank = (text: string) => text.trim() === "";
const numberOrNull = (text: string) => (blank(text) ? null : Number(text));

// The command for the entry, or null while Calculate has too little to work with.
export function dateRequest(entry: DateEntry, monthFirst: boolean): DateRequest | null {
  if (blank(entry.first)) return null;
  if (entry.mode === "difference") {
    if (blank(entry.second)) return null;
    return { command: "tools_date_difference", args: { first: entry.first, second: entry.second, monthFirst } };
  }
  if (blank(entry.years)) return null;
  const args = { date: entry.first, years: Number(entry.years), months: numberOrNull(entry.months), days: numberOrNull(entry.days), direction: entry.mode, monthFirst };
  return { command: "tools_date_from_age", args };
}

export function durationText({ years, months, days }: Ymd): string {
  return [countPhrase(years, "year", "years"), countPhrase(months, "month", "months"), countPhrase(days, "day", "days")].join(", ");
}

// The lines under a difference's bold text.
export function differenceLines(reply: DateDifference): string[] {
  const lines = [`From ${reply.from} to ${reply.to}${reply.reversed ? " (the second date is earlier)" : ""}.`];
  if (reply.exact) return lines;
  const { min, max } = reply;
  if (min && max) lines.push(`Between ${durationText(min)} and ${durationText(max)}.`);
  else if (min) lines.push(`At least ${durationText(min)}.`);
  else if (max) lines.push(`At most ${durationText(max)}.`);
  return lines;
}

export function fromAgeLines(reply: DateFromAge): { headline: string; lines: string[] } {
  return reply.exact ? { headline: reply.range, lines: [] } : { headline: reply.estimate, lines: [`Range: ${reply.range}`] };
}
