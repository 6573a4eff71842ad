// Privacy as reports apply it: the latest year a stored date can mean, who counts as living, and
// the names of hidden or masked people taken out of a title or footer.
import type { ReportFact } from "./reportData";

const MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"];
const FULL_MONTHS = ["january", "february", "march", "april", "may", "june", "july", "august", "september", "october", "november", "december"];
const CALENDAR_ESCAPE = /^@#D(?:GREGORIAN|JULIAN)@\s*/i;
const YEAR = /^(\d{3,4})(?:\/(\d{1,2}))?$/;
const NUMERIC = /^(\d{1,2})[/.-](\d{1,2})[/.-](\d{3,4})$/;
const TWO_YEARS = /^(\d{3,4})\s*[-‐‑‒–—]\s*(\d{3,4})$/;
const APPROXIMATE = new Set(["ABT", "ABOUT", "CIRCA", "C.", "CAL", "EST"]);

function isMonth(word: string): boolean {
  const lower = word.toLowerCase().replace(/\.$/, "");
  return MONTHS.includes(lower) || FULL_MONTHS.includes(lower);
}

function isDay(word: string): boolean {
  return /^\d{1,2}$/.test(word) && Number(word) >= 1 && Number(word) <= 31;
}

// A year word, a dual year counting as its later year (1710/11 is 1711, 1699/00 is 1700).
function yearWord(word: string): number | undefined {
  const match = YEAR.exec(word);
  if (!match) return undefined;
  const year = Number(match[1]);
  if (year < 100) return undefined;
  if (match[2] === undefined) return year;
  const scale = 10 ** match[2].length;
  const later = Math.floor(year / scale) * scale + Number(match[2]);
  return later < year ? later + scale : later;
}

function plainYear(text: string): number | undefined {
  const trimmed = text.trim().replace(CALENDAR_ESCAPE, "");
  const numeric = NUMERIC.exec(trimmed);
  if (numeric) {
    const [first, second] = [Number(numeric[1]), Number(numeric[2])];
    const valid = first >= 1 && second >= 1 && ((first <= 31 && second <= 12) || (first <= 12 && second <= 31));
    return valid ? yearWord(numeric[3]) : undefined;
  }
  const words = trimmed.split(/\s+/);
  const year = yearWord(words[words.length - 1] ?? "");
  if (year === undefined) return undefined;
  const before = words.slice(0, -1);
  if (before.length === 0) return year;
  if (before.length === 1) return isMonth(before[0]) ? year : undefined;
  if (before.length === 2) return isDay(before[0]) && isMonth(before[1]) ? year : undefined;
  return undefined;
}

function laterOf(first: string, second: string): number | undefined {
  const [a, b] = [plainYear(first), plainYear(second)];
  return a === undefined || b === undefined ? undefined : Math.max(a, b);
}

function rangeYear(text: string): number | undefined {
  const between = /^BET\s+(.+?)\s+AND\s+(.+)$/i.exec(text);
  return between ? laterOf(between[1], between[2]) : undefined;
}

// The latest year a stored date can mean, or none when it cannot be read.
export function readableYear(date: string | null | undefined): number | undefined {
  const text = (date ?? "").trim().replace(CALENDAR_ESCAPE, "");
  if (text === "") return undefined;
  const [first, ...rest] = text.split(/\s+/);
  const word = first.toUpperCase();
  const remainder = rest.join(" ");
  if (word === "BEF" || word === "BEF." || word === "TO") return plainYear(remainder);
  if (APPROXIMATE.has(word)) return plainYear(remainder) ?? rangeYear(remainder);
  if (word === "INT") return plainYear(remainder.replace(/\s*\([^)]*\)\s*$/, ""));
  if (word === "BET") return rangeYear(text);
  const period = /^FROM\s+(.+?)\s+TO\s+(.+)$/i.exec(text);
  if (period) return laterOf(period[1], period[2]);
  if (word === "FROM") return undefined;
  const years = TWO_YEARS.exec(text);
  if (years) return laterOf(years[1], years[2]);
  return plainYear(text);
}

const DEATH_TAGS = new Set(["DEAT", "BURI", "CREM", "PROB"]);
const BIRTH_TAGS = new Set(["BIRT", "CHR", "BAPM"]);

export function factDateText(fact: ReportFact): string {
  return fact.date_raw ?? fact.date?.display ?? "";
}

// Living: no sign of death among the visible facts, and no birth year readable, or the earliest
// one within the last hundred years.
export function countsAsLiving(visibleFacts: readonly ReportFact[], currentYear: number): boolean {
  if (visibleFacts.some((fact) => DEATH_TAGS.has(fact.tag))) return false;
  const years = visibleFacts
    .filter((fact) => BIRTH_TAGS.has(fact.tag))
    .map((fact) => readableYear(factDateText(fact)))
    .filter((year): year is number => year !== undefined);
  return years.length === 0 || Math.min(...years) > currentYear - 100;
}

// --- Names in titles and footers -------------------------------------------------------------

export interface WithheldName {
  words: readonly string[];
  // What the title prints instead: "Private" or "Living".
  replacement: string;
}

// A word as names are matched: case, accents and punctuation ignored.
export function matchWord(word: string): string {
  return word
    .normalize("NFD")
    .replace(/\p{M}/gu, "")
    .replace(/[^\p{L}\p{N}]/gu, "")
    .toLowerCase();
}

export function nameWords(name: string): string[] {
  return name.split(/\s+/).map(matchWord).filter((word) => word !== "");
}

export interface MaskedText {
  text: string;
  // The names as typed that were replaced.
  found: string[];
}

// Replaces each run of words forming a withheld name, longest names first; a name that someone
// shown in the report also bears stays as typed.
export function maskNames(text: string, withheld: readonly WithheldName[], shown: ReadonlySet<string>): MaskedText {
  const pieces = text.split(/(\s+)/);
  const words = pieces.map((piece, index) => (index % 2 === 0 ? matchWord(piece) : ""));
  const candidates = withheld
    .filter((name) => name.words.length > 0 && !shown.has(name.words.join(" ")))
    .sort((a, b) => b.words.length - a.words.length);
  const found: string[] = [];
  for (const name of candidates) {
    for (let start = 0; start < pieces.length; start += 2) {
      let end = start;
      let matched = 0;
      while (matched < name.words.length && end < pieces.length && words[end] === name.words[matched]) {
        matched += 1;
        end += 2;
      }
      if (matched < name.words.length) continue;
      found.push(pieces.slice(start, end - 1).join(""));
      pieces.splice(start, end - 1 - start, name.replacement);
      words.splice(start, end - 1 - start, "\u0000");
    }
  }
  return { text: pieces.join(""), found: found.sort((a, b) => text.indexOf(a) - text.indexOf(b)) };
}
