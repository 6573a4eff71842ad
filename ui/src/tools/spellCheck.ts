// The spell check's findings as the dialog walks them: the areas it can search, the language
// names, and what a correction, Ignore or Learn leaves of the list. Offsets count UTF-16 units,
// as JavaScript strings do.
import { countPhrase } from "../format/counts";

export type SpellArea = "facts" | "notes" | "media" | "tasks" | "sources";

export const SPELL_AREAS: readonly (readonly [SpellArea, string])[] = [
  ["facts", "Fact descriptions"],
  ["notes", "Notes"],
  ["media", "Media"],
  ["tasks", "Tasks"],
  ["sources", "Sources"],
];

// One suspect word of `spell_check_scan`.
export interface Misspelling {
  field: string;
  id: number;
  start: number;
  end: number;
  word: string;
  text: string;
  found_in: string;
  person_id?: number | null;
}

export interface SpellLanguages {
  available: boolean;
  languages: string[];
  current?: string | null;
}

const sameText = (a: Misspelling, b: Misspelling) => a.field === b.field && a.id === b.id;

// The findings after the first was changed to `replacement`, which made its text `changed`: the
// later findings of that text take the new text, those after the word move by the change in length.
export function afterChange(findings: readonly Misspelling[], replacement: string, changed: string): Misspelling[] {
  const [done, ...rest] = findings;
  if (!done) return [];
  const shift = replacement.length - (done.end - done.start);
  return rest.map((finding) => {
    if (!sameText(finding, done)) return finding;
    const moves = finding.start >= done.end;
    return { ...finding, text: changed, start: moves ? finding.start + shift : finding.start, end: moves ? finding.end + shift : finding.end };
  });
}

// The findings without any of the given words, as Ignore and Learn leave them.
export function withoutWords(findings: readonly Misspelling[], words: ReadonlySet<string>): Misspelling[] {
  return findings.filter((finding) => !words.has(finding.word));
}

// "en_US" as the user's locale names it, else the identifier itself.
export function languageName(identifier: string, locale?: string): string {
  try {
    return new Intl.DisplayNames(locale, { type: "language", fallback: "none" }).of(identifier.replaceAll("_", "-")) ?? identifier;
  } catch {
    return identifier;
  }
}

export const correctedText = (count: number) => `Corrected ${countPhrase(count, "spelling", "spellings")}.`;
