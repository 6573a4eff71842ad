// A fact type's sentence: "[person] was born< on [date]>< in [place]>." Square brackets name a
// value, angle brackets keep their part only when every value in it is known.

export const SENTENCE_VALUES = ["person", "couple", "date", "place", "value", "description", "pronoun", "possessive", "age", "spouse"] as const;
export type SentenceValues = Partial<Record<(typeof SENTENCE_VALUES)[number], string>>;

export const UNPAIRED = "Optional parts need matching < and >, and cannot be nested.";

const PLACEHOLDER = /\[(\w+)\]/g;

function pairsUp(sentence: string): boolean {
  let open = false;
  for (const character of sentence) {
    if (character === "<") {
      if (open) return false;
      open = true;
    } else if (character === ">") {
      if (!open) return false;
      open = false;
    }
  }
  return !open;
}

// What is wrong with a sentence as the user reads it, or null when it can be saved.
export function sentenceError(sentence: string): string | null {
  if (!pairsUp(sentence)) return UNPAIRED;
  const known: readonly string[] = SENTENCE_VALUES;
  const unknown = [...new Set([...sentence.matchAll(PLACEHOLDER)].map((match) => match[1]).filter((name) => !known.includes(name.toLowerCase())))];
  return unknown.length > 0 ? `Unknown value: ${unknown.map((name) => `[${name}]`).join(", ")}` : null;
}

function valueOf(name: string, values: SentenceValues): string {
  const key = name.toLowerCase() as keyof SentenceValues;
  const own = values[key] ?? "";
  if (own !== "") return own;
  if (key === "description") return values.value ?? "";
  if (key === "value") return values.description ?? "";
  return "";
}

// The sentence with its values put in; an optional part with an unknown value goes whole.
export function renderSentence(sentence: string, values: SentenceValues): string {
  const kept = sentence.replace(/<([^<>]*)>/g, (_part, inner: string) => ([...inner.matchAll(PLACEHOLDER)].every((match) => valueOf(match[1], values) !== "") ? inner : ""));
  return kept
    .replace(PLACEHOLDER, (_match, name: string) => valueOf(name, values))
    .replace(/\s+([.,;])/g, "$1")
    .replace(/\s+/g, " ")
    .trim();
}
