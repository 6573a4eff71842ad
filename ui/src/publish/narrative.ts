// Narrative sentences about a person: their facts and their couples' facts written as sentences
// from each fact type's format (or the built-in one), the parents sentence, notes, and endnotes
// numbered by first use. Pure: the narrative reports and the book's person stories share it.
import { displayDate, formatDatePart, type DatePreferences } from "../format/dateDisplay";
import type { ReportCitationRef, ReportFact } from "./reportData";
import { preferredFact, type Group, type ModelPerson, type PeopleModel } from "./reportModel";
import { ageAt } from "./kinds/timeline";
import { dateOrderKey, factText, joinedText, storedDate } from "./kinds/shared";

const BUILT_IN: Record<string, string> = {
  BIRT: "[person] was born< on [date]>< in [place]>.",
  DEAT: "[person] died< on [date]>< in [place]>.",
  BURI: "[person] was buried< on [date]>< in [place]>.",
  CREM: "[person] was cremated< on [date]>< in [place]>.",
  CHR: "[person] was christened< on [date]>< in [place]>.",
  BAPM: "[person] was baptized< on [date]>< in [place]>.",
  ADOP: "[person] was adopted< on [date]>< in [place]>.",
  CONF: "[person] was confirmed< on [date]>< in [place]>.",
  GRAD: "[person] graduated< on [date]>< in [place]>.",
  EDUC: "[person] pursued education< [value]>< on [date]>< in [place]>.",
  OCCU: "[person] worked as [value]< on [date]>< in [place]>.",
  RESI: "[person] resided< on [date]>< in [place]>.",
  IMMI: "[person] immigrated< on [date]>< to [place]>.",
  EMIG: "[person] emigrated< on [date]>< from [place]>.",
  NATU: "[person] was naturalized< on [date]>< in [place]>.",
  CENS: "[person] appeared in a census< on [date]>< in [place]>.",
  MILI: "[person] served in the military< on [date]>< in [place]>.",
  _MILT: "[person] served in the military< on [date]>< in [place]>.",
  WILL: "[person] signed a will< on [date]>.",
  PROB: "[person]'s estate was probated< on [date]>< in [place]>.",
  RETI: "[person] retired< on [date]>< in [place]>.",
  ARVL: "[person] arrived< on [date]>< in [place]>.",
  DPRT: "[person] departed< on [date]>< from [place]>.",
  DSCR: "[person] was described as [value].",
  _DCAUSE: "[person] died of [value].",
  NATI: "[person] was of [value] nationality.",
  RELI: "[person] practiced [value].",
  MARR: "[couple] were married< on [date]>< in [place]>.",
  ENGA: "[couple] became engaged< on [date]>< in [place]>.",
  DIV: "[couple] were divorced< on [date]>< in [place]>.",
  _SEPR: "[couple] separated< on [date]>< in [place]>.",
};

const PLACEHOLDERS = new Set(["person", "possessive", "couple", "spouse", "pronoun", "date", "place", "value", "description", "age"]);
const LEFT_OUT = new Set(["REFN", "REFNU", "AFN", "SSN", "FSID", "_UID", "EMAIL", "PHON", "_WEB", "NAME", "SEX"]);
const ONE_PREFERRED = new Set(["BIRT", "DEAT", "BURI", "CREM", "CHR"]);
const UNDATED_FIRST = new Set(["BIRT", "CHR", "BAPM"]);
const UNDATED_LAST = new Set(["DEAT", "BURI", "CREM", "PROB", "_FUN"]);
const NO_AGE = UNDATED_FIRST;
// Undated facts after the dated ones, and undated deaths and burials last of all.
const OTHER_UNDATED = 1e15;
const LAST_UNDATED = 2e15;

// A format counts when it is not blank, names only known placeholders and its optional parts are
// balanced and not nested.
export function usableFormat(format: string | null | undefined): boolean {
  const text = (format ?? "").trim();
  if (text === "") return false;
  for (const match of text.matchAll(/\[([^\]]*)\]/g)) if (!PLACEHOLDERS.has(match[1])) return false;
  let depth = 0;
  for (const character of text) {
    if (character === "<") depth += 1;
    if (character === ">") depth -= 1;
    if (depth < 0 || depth > 1) return false;
  }
  return depth === 0;
}

// --- Dates -----------------------------------------------------------------------------------

export interface SentenceDate {
  text: string;
  // The word before the date: "on" a day, "in" a month or year, none for ranges and qualified dates.
  word: "on" | "in" | null;
}

const QUALIFIERS: [RegExp, string][] = [
  [/^(?:abt|about|circa|ca|c)$/, "about"],
  [/^(?:bef|before)$/, "before"],
  [/^(?:aft|after)$/, "after"],
  [/^(?:cal|calculated)$/, "calculated"],
  [/^(?:est|estimated)$/, "estimated"],
];

export function sentenceDate(stored: string, prefs: DatePreferences): SentenceDate {
  const text = stored.trim();
  if (text === "") return { text: "", word: null };
  const part = (value: string) => formatDatePart(value, prefs);
  const range = /^(?:(?:ABT|EST|CAL)\.? )?BET (.+) AND (.+)$/i.exec(text);
  if (range) return { text: `between ${part(range[1])} and ${part(range[2])}`, word: null };
  const period = /^FROM (.+) TO (.+)$/i.exec(text);
  if (period) return { text: `from ${part(period[1])} to ${part(period[2])}`, word: null };
  const open = /^(FROM|TO) (.+)$/i.exec(text);
  if (open) return { text: `${open[1].toLowerCase()} ${part(open[2])}`, word: null };
  const qualified = /^(\S+?)\.?\s+(.+)$/.exec(text);
  const qualifier = qualified && QUALIFIERS.find(([words]) => words.test(qualified[1].toLowerCase()));
  if (qualified && qualifier) return { text: `${qualifier[1]} ${part(qualified[2])}`, word: null };
  const onADay = /^\d{1,2}\s+[a-z]{3,}\.?\s/i.test(text) || /^[a-z]{3,}\.?\s+\d{1,2},\s*\d/i.test(text) || /^\d{3,4}-\d{1,2}-\d{1,2}$/.test(text);
  return { text: displayDate(text, prefs), word: onADay ? "on" : "in" };
}

// --- Endnotes --------------------------------------------------------------------------------

export function citationText(citation: ReportCitationRef): string {
  return joinedText(", ", (citation.source ?? "").trim() || "[no source title]", citation.page);
}

// Endnote numbers of one report, given on first use.
export class Endnotes {
  private readonly numbers = new Map<string, number>();

  cite(text: string): number {
    let number = this.numbers.get(text);
    if (number === undefined) {
      number = this.numbers.size + 1;
      this.numbers.set(text, number);
    }
    return number;
  }

  group(): Group | null {
    if (this.numbers.size === 0) return null;
    return { heading: "Endnotes", divider: false, lines: [...this.numbers].map(([text, number]) => ({ indent: 0, label: `${number}. `, text })) };
  }
}

// --- Sentences -------------------------------------------------------------------------------

export interface NarrativeInputs {
  model: PeopleModel;
  prefs: DatePreferences;
  includePrivate: boolean;
  citations: ReadonlyMap<number, readonly ReportCitationRef[]>;
  // Sentence formats and names of the tree's fact types, by tag.
  formats: ReadonlyMap<string, string>;
  typeNames: ReadonlyMap<string, string>;
  // Endnotes of the report, when it numbers its sources.
  endnotes: Endnotes | null;
}

interface Told {
  fact: ReportFact | null;
  template: string;
  spouse: ModelPerson | null;
}

function orderKey(told: Told): number {
  const fact = told.fact;
  const key = fact ? dateOrderKey(storedDate(fact)) : Number.POSITIVE_INFINITY;
  if (key !== Number.POSITIVE_INFINITY) return key;
  if (fact && UNDATED_FIRST.has(fact.tag)) return Number.NEGATIVE_INFINITY;
  return fact && UNDATED_LAST.has(fact.tag) ? LAST_UNDATED : OTHER_UNDATED;
}

function templateOf(fact: ReportFact, inputs: NarrativeInputs): string {
  const format = inputs.formats.get(fact.tag);
  if (usableFormat(format)) return format!.trim();
  // A fact named only by its tag takes its type's name.
  const own = (fact.name ?? "").trim();
  const name = (own && own !== fact.tag ? own : (inputs.typeNames.get(fact.tag) ?? own)).toLowerCase() || "fact";
  return BUILT_IN[fact.tag] ?? `[possessive] ${name} was recorded< as [value]>< on [date]>< in [place]>.`;
}

function factsTold(inputs: NarrativeInputs, person: ModelPerson): Told[] {
  const told: Told[] = [];
  const preferredTags = new Set(person.facts.filter((fact) => fact.preferred && ONE_PREFERRED.has(fact.tag)).map((fact) => fact.tag));
  for (const fact of person.facts) {
    if (LEFT_OUT.has(fact.tag) || (preferredTags.has(fact.tag) && !fact.preferred)) continue;
    told.push({ fact, template: templateOf(fact, inputs), spouse: null });
  }
  for (const kin of person.spouses) {
    const spouse = inputs.model.people.get(kin.id);
    const couple = inputs.model.couples.get(kin.coupleId);
    if (!spouse || spouse.masked || !couple) continue;
    if (couple.facts.length > 0) {
      for (const fact of couple.facts) told.push({ fact, template: templateOf(fact, inputs), spouse });
    } else {
      const kind = `${couple.record.status ?? ""} ${couple.record.nature ?? ""}`.toLowerCase();
      const married = kind.includes("married") || kind.includes("spouse");
      told.push({ fact: null, template: married ? "[person] married [spouse]." : "[person] had a relationship with [spouse].", spouse });
    }
  }
  // Ties keep the facts' order: the sort is stable.
  return told.map((entry) => ({ entry, key: orderKey(entry) })).sort((a, b) => (a.key === b.key ? 0 : a.key < b.key ? -1 : 1)).map(({ entry }) => entry);
}

const pronounOf = (person: ModelPerson) => (person.sex.toUpperCase().startsWith("M") ? "he" : person.sex.toUpperCase().startsWith("F") ? "she" : "");
const possessiveOf = (person: ModelPerson) => (person.sex.toUpperCase().startsWith("M") ? "his" : person.sex.toUpperCase().startsWith("F") ? "her" : "");

// One sentence from a template and the values of its placeholders.
export function fillSentence(template: string, values: Readonly<Record<string, string>>, dateWord: SentenceDate["word"]): string {
  let text = template.replace(/\[person\]'s/g, "[possessive]");
  text = text.replace(/\b(on|in) \[date\]/gi, dateWord ? `${dateWord} [date]` : "[date]");
  if (!values.spouse) text = text.replace(/\[couple\] were\b/g, "[person] was").replace(/\[couple\]/g, "[person]");
  const known = (name: string) => (values[name] ?? "") !== "";
  text = text.replace(/<([^<>]*)>/g, (_, inner: string) => ([...inner.matchAll(/\[(\w+)\]/g)].every((match) => known(match[1])) ? inner : ""));
  text = text.replace(/\[(\w+)\]/g, (_, name: string) => values[name] ?? "");
  text = text.replace(/\s+([.,;])/g, "$1").replace(/\s+/g, " ").trim();
  return text.charAt(0).toUpperCase() + text.slice(1);
}

// The person's sentences in date order; none for a masked person, whose entry is the name alone.
export function personSentences(inputs: NarrativeInputs, person: ModelPerson): string[] {
  if (person.masked) return [];
  const given = person.given || person.name;
  const birth = storedDate(preferredFact(person.facts, "BIRT"));
  return factsTold(inputs, person).map((told, index) => {
    const first = index === 0;
    const leads = /^\[(person|couple)\]/.test(told.template);
    const pronoun = pronounOf(person);
    const subject = first ? person.name : leads && pronoun ? pronoun : given;
    const possessive = first ? `${person.name}'s` : possessiveOf(person) || `${given}'s`;
    const fact = told.fact;
    const date = sentenceDate(fact ? storedDate(fact) : "", inputs.prefs);
    const description = (fact?.description ?? "").trim();
    const age = fact && !NO_AGE.has(fact.tag) ? /\d+/.exec(ageAt(birth, storedDate(fact)))?.[0] ?? "" : "";
    const values = {
      person: subject,
      possessive,
      couple: told.spouse ? `${subject} and ${told.spouse.name}` : subject,
      spouse: told.spouse?.name ?? "",
      pronoun: pronoun || given,
      date: date.text,
      place: (fact?.place ?? "").trim(),
      value: description,
      description,
      age,
    };
    const sentence = fillSentence(told.template, values, date.word);
    return sentence + endnoteMarks(inputs, fact);
  });
}

function endnoteMarks(inputs: NarrativeInputs, fact: ReportFact | null): string {
  if (!inputs.endnotes || !fact) return "";
  const numbers = [...new Set((inputs.citations.get(fact.id) ?? []).map((citation) => inputs.endnotes!.cite(citationText(citation))))];
  return numbers.length > 0 ? ` [${numbers.join(", ")}]` : "";
}

// "{name} was the son of {parents}."; none for a masked person or one without parents.
export function parentsSentence(inputs: NarrativeInputs, person: ModelPerson): string | null {
  if (person.masked) return null;
  const names = [...new Set(person.parents.map((kin) => inputs.model.people.get(kin.id)?.name).filter((name): name is string => Boolean(name)))];
  if (names.length === 0) return null;
  const sex = person.sex.toUpperCase();
  const word = sex.startsWith("M") ? "son" : sex.startsWith("F") ? "daughter" : "child";
  return `${person.name} was the ${word} of ${names.join(" and ")}.`;
}

// "Notes for {name}: …" for each note the options let the report show; none when masked.
export function personNotes(inputs: Pick<NarrativeInputs, "includePrivate">, person: ModelPerson): string[] {
  if (person.masked) return [];
  return (person.record.notes ?? []).filter((note) => inputs.includePrivate || !note.private).map((note) => `Notes for ${person.name}: ${note.text}`);
}

// A child's line: the name, birth and death.
export function childSummary(person: ModelPerson, prefs: DatePreferences): string {
  const birth = factText(preferredFact(person.facts, "BIRT"), prefs);
  const death = factText(preferredFact(person.facts, "DEAT"), prefs);
  return joinedText(", ", person.name, birth && `b. ${birth}`, death && `d. ${death}`);
}

export function romanNumeral(n: number): string {
  const table: [number, string][] = [[1000, "m"], [900, "cm"], [500, "d"], [400, "cd"], [100, "c"], [90, "xc"], [50, "l"], [40, "xl"], [10, "x"], [9, "ix"], [5, "v"], [4, "iv"], [1, "i"]];
  let rest = n;
  let text = "";
  for (const [value, letters] of table) {
    while (rest >= value) {
      text += letters;
      rest -= value;
    }
  }
  return text;
}
