// The report model every kind builds (tables, outlines and groups under a title) and the rules
// all kinds share: the people model with privacy applied, who is included, the title.
import { displayDate, type DatePreferences } from "../format/dateDisplay";
import { countsAsLiving, maskNames, nameWords, type WithheldName } from "./privacy";
import type { ReportCouple, ReportData, ReportFact, ReportName, ReportPerson } from "./reportData";
import type { ReportOptions } from "./reportOptions";

export interface Column {
  label: string;
  // A fraction weight ("2fr"), a percentage ("30%") or points in pixels ("120px").
  width?: string;
  align?: "left" | "center" | "right";
  // The cells are wholly of the report's making (a lifespan), never text from the tree.
  made?: boolean;
}

export interface Detail {
  label: string;
  text: string;
}

export interface TableRow {
  cells: string[];
  details?: Detail[];
  totals?: boolean;
  personId?: number;
}

export interface TableBlock {
  type: "table";
  heading?: string;
  pageBreak?: boolean;
  header: "line" | "grey" | "boxed";
  divider: "none" | "dotted" | "solid";
  columns: Column[];
  rows: TableRow[];
}

export interface OutlineLine {
  prefix: string;
  text: string;
  personId?: number;
}

export interface OutlineBlock {
  type: "outline";
  lines: OutlineLine[];
}

export interface GroupLine {
  indent: number;
  label?: string;
  text?: string;
  quality?: number;
  labelWidth?: number;
  personId?: number;
}

export interface Group {
  heading: string;
  picture?: { mediaId: number; guid: string };
  lines: GroupLine[];
  divider: boolean;
}

export interface GroupsBlock {
  type: "groups";
  groups: Group[];
}

export type Block = TableBlock | OutlineBlock | GroupsBlock;

export interface ReportModel {
  title: string;
  footer?: string;
  titleRule: boolean;
  blocks: Block[];
  message?: string;
  names: string[];
}

// Rows, lines and groups together: what a CSV export needs at least one of.
export function modelRowCount(model: ReportModel): number {
  return model.blocks.reduce(
    (count, block) => count + (block.type === "table" ? block.rows.length : block.type === "outline" ? block.lines.length : block.groups.length),
    0,
  );
}

// --- The people model ------------------------------------------------------------------------

export interface Kin {
  id: number;
  coupleId: number;
  nature: string;
}

export interface ModelPerson {
  id: number;
  name: string;
  listName: string;
  surname: string;
  given: string;
  prefix: string;
  nickname: string;
  sex: string;
  birth: string;
  death: string;
  facts: ReportFact[];
  reference: string;
  masked: boolean;
  parents: Kin[];
  children: Kin[];
  spouses: Kin[];
  record: ReportPerson;
}

export interface ModelCouple {
  id: number;
  partners: number[];
  facts: ReportFact[];
  record: ReportCouple;
}

export interface PeopleModel {
  people: Map<number, ModelPerson>;
  couples: Map<number, ModelCouple>;
  // Hidden people are in no list; their ids are kept so that their links are left out too.
  hidden: Set<number>;
  withheld: WithheldName[];
}

const part = (text: string | null | undefined) => (text ?? "").trim();

export function preferredName(person: ReportPerson): ReportName | undefined {
  return person.names?.find((name) => name.preferred) ?? person.names?.[0];
}

function joined(...parts: string[]): string {
  return parts.filter((text) => text !== "").join(" ");
}

export function displayNameOf(name: ReportName | undefined): string {
  return name ? joined(part(name.prefix), part(name.given), part(name.surname), part(name.suffix)) : "";
}

function listNameOf(name: ReportName | undefined): string {
  if (!name) return "";
  const rest = joined(part(name.prefix), part(name.given), part(name.suffix));
  const surname = part(name.surname);
  return surname && rest ? `${surname}, ${rest}` : surname || rest;
}

// The fact of a tag marked preferred, else the first of that tag.
export function preferredFact(facts: readonly ReportFact[], tag: string): ReportFact | undefined {
  let first: ReportFact | undefined;
  for (const fact of facts) {
    if (fact.tag !== tag) continue;
    if (fact.preferred) return fact;
    first ??= fact;
  }
  return first;
}

export function factDate(fact: ReportFact | undefined, prefs: DatePreferences): string {
  return fact ? displayDate(fact.date?.display ?? fact.date_raw ?? "", prefs) : "";
}

export interface PeopleInputs {
  data: ReportData;
  options: ReportOptions;
  currentYear: number;
  prefs: DatePreferences;
}

function visibleFacts(facts: readonly ReportFact[] | undefined, includePrivate: boolean): ReportFact[] {
  return (facts ?? []).filter((fact) => includePrivate || !fact.private);
}

function personRecord(person: ReportPerson, inputs: PeopleInputs, dates: (fact: ReportFact | undefined) => string): ModelPerson {
  const { options } = inputs;
  const name = preferredName(person);
  const facts = visibleFacts(person.facts, options.includePrivate);
  const masked = options.privatizeLiving && countsAsLiving(facts, inputs.currentYear);
  const refn = preferredFact(facts, "REFN");
  const hasRefn = (person.facts ?? []).some((fact) => fact.tag === "REFN");
  const shown = {
    name: displayNameOf(name),
    listName: listNameOf(name),
    surname: part(name?.surname),
    given: part(name?.given),
    prefix: part(name?.prefix),
    nickname: part(name?.nickname),
    birth: dates(preferredFact(facts, "BIRT")),
    death: dates(preferredFact(facts, "DEAT")),
    facts,
    reference: refn ? part(refn.description) : hasRefn ? "" : part(person.auto_reference),
  };
  const withheld = masked ? { name: "Living", listName: "Living", surname: "", given: "", prefix: "", nickname: "", birth: "", death: "", facts: [], reference: "" } : shown;
  return { id: person.id, sex: person.sex ?? "", masked, parents: [], children: [], spouses: [], record: person, ...withheld };
}

function withheldNames(person: ReportPerson, replacement: string): WithheldName[] {
  return (person.names ?? []).flatMap((name) => {
    const forms = [displayNameOf(name), joined(part(name.given), part(name.surname))];
    return [...new Set(forms)].map((form) => ({ words: nameWords(form), replacement }));
  });
}

// Every person of the snapshot that the options let the report see, with their visible couples
// and links; a masked person keeps only their id, sex and links, named "Living".
export function buildPeopleModel(inputs: PeopleInputs): PeopleModel {
  const { data, options } = inputs;
  // Trees repeat their dates (years above all): each stored text is put in words once.
  const shownDates = new Map<string, string>();
  const dates = (fact: ReportFact | undefined) => {
    if (!fact) return "";
    const stored = fact.date?.display ?? fact.date_raw ?? "";
    let text = shownDates.get(stored);
    if (text === undefined) {
      text = displayDate(stored, inputs.prefs);
      shownDates.set(stored, text);
    }
    return text;
  };
  const people = new Map<number, ModelPerson>();
  const hidden = new Set<number>();
  const withheld: WithheldName[] = [];
  for (const person of data.people) {
    if (person.private && !options.includePrivate) {
      hidden.add(person.id);
      withheld.push(...withheldNames(person, "Private"));
      continue;
    }
    const record = personRecord(person, inputs, dates);
    if (record.masked) withheld.push(...withheldNames(person, "Living"));
    people.set(person.id, record);
  }
  const couples = new Map<number, ModelCouple>();
  for (const couple of data.couples) {
    if (couple.private && !options.includePrivate) continue;
    const partners = [couple.person1_id, couple.person2_id].filter((id): id is number => typeof id === "number" && people.has(id));
    couples.set(couple.id, { id: couple.id, partners, facts: visibleFacts(couple.facts, options.includePrivate), record: couple });
  }
  const linked = (relative: { person: { id: number }; relationship_id: number; link_private?: boolean }) =>
    people.has(relative.person.id) && couples.has(relative.relationship_id) && (options.includePrivate || !relative.link_private);
  for (const person of people.values()) {
    const record = person.record;
    person.parents = (record.parents ?? []).filter(linked).map((relative) => ({ id: relative.person.id, coupleId: relative.relationship_id, nature: part(relative.nature) || "birth" }));
    person.children = (record.children ?? []).filter(linked).map((relative) => ({ id: relative.person.id, coupleId: relative.relationship_id, nature: part(relative.nature) || "birth" }));
    person.spouses = (record.spouses ?? []).filter(linked).map((relative) => ({ id: relative.person.id, coupleId: relative.relationship_id, nature: "" }));
  }
  return { people, couples, hidden, withheld };
}

// --- Who is included -------------------------------------------------------------------------

// Names compare case ignored, by code point: a locale's collation costs too much for a tree of a
// hundred thousand people.
export function compareText(a: string, b: string): number {
  const [left, right] = [a.toLowerCase(), b.toLowerCase()];
  return left < right ? -1 : left > right ? 1 : a < b ? -1 : a > b ? 1 : 0;
}

export function comparePeople(a: ModelPerson, b: ModelPerson): number {
  return compareText(a.surname, b.surname) || compareText(a.listName, b.listName) || a.id - b.id;
}

// Sorts people in report order, each key made once.
export function sortPeople(people: ModelPerson[]): ModelPerson[] {
  const keyed = people.map((person) => ({ person, surname: person.surname.toLowerCase(), listName: person.listName.toLowerCase() }));
  keyed.sort(
    (a, b) =>
      (a.surname < b.surname ? -1 : a.surname > b.surname ? 1 : 0) ||
      (a.listName < b.listName ? -1 : a.listName > b.listName ? 1 : 0) ||
      compareText(a.person.listName, b.person.listName) ||
      a.person.id - b.person.id,
  );
  return keyed.map((entry) => entry.person);
}

function reach(model: PeopleModel, start: number, next: (person: ModelPerson) => Kin[]): Set<number> {
  const seen = new Set<number>([start]);
  const queue = [start];
  while (queue.length > 0) {
    const person = model.people.get(queue.pop()!);
    for (const kin of person ? next(person) : []) {
      if (!seen.has(kin.id)) {
        seen.add(kin.id);
        queue.push(kin.id);
      }
    }
  }
  return seen;
}

function scopeIds(model: PeopleModel, primary: ModelPerson, scope: ReportOptions["scope"]): Set<number> {
  if (scope === "ancestors") return reach(model, primary.id, (person) => person.parents);
  if (scope === "descendants") return reach(model, primary.id, (person) => person.children);
  const ids = new Set<number>([primary.id]);
  for (const parent of primary.parents) {
    ids.add(parent.id);
    for (const child of model.people.get(parent.id)?.children ?? []) ids.add(child.id);
  }
  for (const kin of [...primary.spouses, ...primary.children]) ids.add(kin.id);
  return ids;
}

// The people a report covers, sorted by surname, list name and id.
export function includedPeople(model: PeopleModel, options: ReportOptions, primaryId: number | null): ModelPerson[] {
  const primary = primaryId === null ? undefined : model.people.get(primaryId);
  const inScope = primary && options.scope !== "all" ? scopeIds(model, primary, options.scope) : null;
  const filter = options.nameFilter.trim().toLowerCase();
  const included = [...model.people.values()].filter(
    (person) => (!inScope || inScope.has(person.id)) && (filter === "" || person.listName.toLowerCase().includes(filter)),
  );
  return sortPeople(included);
}

// --- Title -----------------------------------------------------------------------------------

export function reportTitle(options: ReportOptions, label: string, primaryName: string | null): string {
  const typed = options.title.trim();
  if (typed !== "") return typed;
  return primaryName === null ? label : `${label} for ${primaryName}`;
}

// A title that reads the label and " for " with one of the old primary person's names follows
// the new primary person; any other title stays as typed.
export function followingTitle(title: string, label: string, oldNames: readonly string[], newName: string): string {
  const follows = oldNames.some((name) => title.trim() === `${label} for ${name}`);
  return follows ? `${label} for ${newName}` : title;
}

// Names of people the options withhold, as printed in a title or footer; the names found, as typed.
export function maskedHeading(text: string, model: PeopleModel, shown: readonly ModelPerson[]): { text: string; found: string[] } {
  if (text.trim() === "" || model.withheld.length === 0) return { text, found: [] };
  const shownNames = new Set(shown.filter((person) => !person.masked).map((person) => nameWords(person.name).join(" ")));
  return maskNames(text, model.withheld, shownNames);
}

export function withheldWarning(found: readonly string[]): string | null {
  if (found.length === 0) return null;
  return `The title or footer names ${[...new Set(found)].join(", ")}, hidden by the privacy options. The published report prints “Private” or “Living” instead; the saved report keeps your text.`;
}
