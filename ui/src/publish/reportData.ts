// The tree's data as the report view loads it: the report snapshot, the parts of the supplement
// a kind asks for, and the tasks. Plain records as the back end's replies carry them.

export interface ReportDate {
  display?: string | null;
}

export interface ReportFact {
  id: number;
  tag: string;
  name?: string | null;
  date?: ReportDate | null;
  date_raw?: string | null;
  place?: string | null;
  description?: string | null;
  status?: string | null;
  preferred?: boolean;
  private?: boolean;
}

export interface ReportName {
  given?: string | null;
  surname?: string | null;
  prefix?: string | null;
  suffix?: string | null;
  nickname?: string | null;
  preferred?: boolean;
}

export interface ReportRelative {
  person: { id: number; display_name?: string; sex?: string };
  relationship_id: number;
  nature?: string | null;
  link_private?: boolean;
  child_order?: number | null;
}

export interface ReportNote {
  id: number;
  target?: { kind: string; id: number };
  category?: string | null;
  text: string;
  private?: boolean;
}

// A note of a source, citation, repository or media item, with the back end's label of its record.
export interface ReportRecordNote {
  id: number;
  target_kind: string;
  target_id: number;
  label?: string | null;
  text: string;
  private?: boolean;
  record_private?: boolean;
}

export interface ReportPerson {
  id: number;
  sex?: string | null;
  private?: boolean;
  names?: ReportName[];
  facts?: ReportFact[];
  notes?: ReportNote[];
  parents?: ReportRelative[];
  spouses?: ReportRelative[];
  children?: ReportRelative[];
  auto_reference?: string | null;
}

export interface ReportCouple {
  id: number;
  person1_id?: number | null;
  person2_id?: number | null;
  status?: string | null;
  nature?: string | null;
  private?: boolean;
  facts?: ReportFact[];
  auto_reference?: string | null;
}

export interface ReportCitationRef {
  fact_id: number;
  source?: string | null;
  page?: string | null;
  certainty?: number;
}

export interface ReportLink {
  kind: string;
  id: number;
  citation_id?: number | null;
  private?: boolean;
  page?: string | null;
}

export interface ReportSource {
  id: number;
  title: string;
  bibliography: string;
  category?: string | null;
  repository?: string | null;
  links: ReportLink[];
}

export interface ReportMedia {
  id: number;
  file_name: string;
  caption?: string | null;
  description?: string | null;
  date_text?: string | null;
  guid: string;
  private?: boolean;
  links: ReportLink[];
}

export interface ReportChange {
  id: number;
  timestamp: string;
  action: string;
  label?: string | null;
  person_id?: number | null;
  person_name?: string | null;
}

export interface ReportTask {
  id: number;
  text: string;
  // 0 low, 1 normal, 2 high, 3 urgent.
  priority: number;
  due_date?: string | null;
  complete: boolean;
  target?: { kind: string; id: number } | null;
}

export interface ReportSnapshot {
  people: ReportPerson[];
  couples: ReportCouple[];
  citations: ReportCitationRef[];
  preferred_parents: { child_id: number; relationship_id: number }[];
}

export interface ReportSupplement {
  sources?: ReportSource[];
  media?: ReportMedia[];
  notes?: ReportNote[];
  record_notes?: ReportRecordNote[];
  changes?: ReportChange[];
  factTypes?: { tag: string; name: string; class: string; sentence_format?: string | null }[];
}

export type ReportData = ReportSnapshot & ReportSupplement & { tasks?: ReportTask[] };

export interface BibliographyEntry {
  source_id: number;
  text?: string | null;
  category?: string | null;
}

// The snapshot and the supplement as one record; a non-blank bibliography text of the same source
// replaces the source's own, and its category is taken when it has one.
export function mergeReportData(
  snapshot: ReportSnapshot,
  supplement: ReportSupplement,
  bibliography: readonly BibliographyEntry[] = [],
): ReportData {
  const merged: ReportData = { ...snapshot, ...supplement };
  if (supplement.sources) {
    const entries = new Map(bibliography.map((entry) => [entry.source_id, entry]));
    merged.sources = supplement.sources.map((source) => {
      const entry = entries.get(source.id);
      const text = entry?.text?.trim() ?? "";
      const category = entry?.category?.trim() ?? "";
      return { ...source, ...(text ? { bibliography: text } : {}), ...(category ? { category } : {}) };
    });
  }
  return merged;
}

// The tree's data on its way to an engine's worker: the snapshot, by far the largest part, still
// the back end's JSON texts of its parts, so that it is parsed in the worker and never on the
// window's thread. The worker's transport may have parsed them as they came (`joined`).
export interface TreeLoad {
  snapshot: string[];
  joined?: ReportSnapshot;
  supplement: ReportSupplement;
  bibliography: BibliographyEntry[];
  tasks?: ReportTask[];
}

// Appends one of the snapshot's parts to what came before: each part is a JSON object of whole
// records of some of the lists, a list's records following on from the part before.
export function appendPart(whole: Record<string, unknown>, text: string): void {
  for (const [key, value] of Object.entries(JSON.parse(text) as Record<string, unknown>)) {
    const list = whole[key];
    if (Array.isArray(list) && Array.isArray(value)) for (const record of value) list.push(record);
    else whole[key] = value;
  }
}

// The snapshot from its parts.
export function joinSnapshot(parts: readonly string[]): ReportSnapshot {
  const whole: Record<string, unknown> = {};
  for (const text of parts) appendPart(whole, text);
  return whole as unknown as ReportSnapshot;
}

export function readTreeLoad(load: TreeLoad): ReportData {
  const data = mergeReportData(load.joined ?? joinSnapshot(load.snapshot), load.supplement, load.bibliography);
  if (load.tasks) data.tasks = load.tasks;
  return data;
}

// What the views read of the data on the window's side, and no more: each person's privacy,
// preferred name (the person pickers and titles) and the date texts of the birth and death facts
// (the years a chart's picker shows), and the media items (the book's files, the report's pictures).
// Every object here is cloned on the window's thread when it arrives, so there are few of them.
const PAGE_FACTS = new Set(["BIRT", "DEAT"]);

function pagePerson(person: ReportPerson): ReportPerson {
  const name = person.names?.find((candidate) => candidate.preferred) ?? person.names?.[0];
  const facts = (person.facts ?? [])
    .filter((fact) => PAGE_FACTS.has(fact.tag))
    .map((fact) => ({ id: fact.id, tag: fact.tag, preferred: fact.preferred, date_raw: fact.date_raw ?? fact.date?.display ?? "" }));
  return { id: person.id, sex: person.sex, private: person.private, ...(name ? { names: [name] } : {}), ...(facts.length > 0 ? { facts } : {}) };
}

export function pageView(data: ReportData): ReportData {
  return { people: data.people.map(pagePerson), couples: [], citations: [], preferred_parents: [], media: data.media };
}

// An engine's answer to a load: what the page shows of the data, or why it could not be read.
export type LoadAnswer = { view: ReportData; failure: null } | { view: null; failure: string };

export function readForEngine(load: TreeLoad): { data: ReportData | null; answer: LoadAnswer } {
  try {
    const data = readTreeLoad(load);
    return { data, answer: { view: pageView(data), failure: null } };
  } catch (failure) {
    return { data: null, answer: { view: null, failure: failure instanceof Error ? failure.message : String(failure) } };
  }
}
