// What the Sources workspace and the managers derive from the back end's rows: the labels of
// usage rows, the source list's filter and grouping, the texts of the delete questions, the
// managers' find, the citation pane's saves and the user information's form.
import type { CitationRow, Guidance, LinkTarget, MasterSource, Repository } from "../citations/model";

// One record a citation supports, as `citation_usage` lists it.
export interface UsageRow {
  kind: string;
  id: number;
  person_id?: number | null;
  person_name?: string | null;
  person_sort_name?: string | null;
  fact_name?: string | null;
  certainty?: number | null;
  fact_date?: string | null;
  fact_place?: string | null;
}

const clean = (value: string | null | undefined) => (value ?? "").trim();
const plural = (count: number, word: string) => `${count} ${word}${count === 1 ? "" : "s"}`;

// "Birth: 1870 in Leeds", "Birth: in Leeds", "Birth: 1870", or the name alone.
export function factText(name: string, date: string | null | undefined, place: string | null | undefined): string {
  const when = clean(date);
  const where = clean(place);
  if (when === "" && where === "") return name;
  return `${name}: ${[when, where === "" ? "" : `in ${where}`].filter((part) => part !== "").join(" ")}`;
}

export function usageLabel(row: UsageRow): string {
  switch (row.kind) {
    case "person":
      return "Name";
    case "relationship":
      return "Relationship";
    case "master_source":
    case "citation":
      return clean(row.fact_name) || "Media";
    default:
      return factText(clean(row.fact_name) || "Fact", row.fact_date, row.fact_place);
  }
}

export const usagePerson = (row: UsageRow) => clean(row.person_name) || clean(row.person_sort_name) || "Unassigned";

// The classic grid lists people as a register does, surname first.
export const classicUsagePerson = (row: UsageRow) => clean(row.person_sort_name) || clean(row.person_name) || "(unassigned)";

export const usageTarget = (row: UsageRow): LinkTarget => ({ kind: row.kind, id: row.id });

// --- The source list ------------------------------------------------------------------------

export type ListBy = "title" | "repository";

export const NO_REPOSITORY = "No repository";

const repositoryName = (source: MasterSource, repositories: ReadonlyMap<number, Repository>) =>
  source.repository_id == null ? "" : clean(repositories.get(source.repository_id)?.name);

export function repositoryIndex(repositories: readonly Repository[]): Map<number, Repository> {
  return new Map(repositories.map((item) => [item.id, item]));
}

// The sources whose title, author and repository name contain the find text, in the order
// "List by" asks for: the back end's for Title, by repository name (none last) then title.
export function listedSources(sources: readonly MasterSource[], repositories: ReadonlyMap<number, Repository>, find: string, listBy: ListBy): MasterSource[] {
  const text = find.trim().toLowerCase();
  const searched = searchTexts(sources, repositories);
  const shown = text === "" ? [...sources] : sources.filter((_, index) => searched[index].includes(text));
  if (listBy === "title") return shown;
  return shown
    .map((source) => ({ source, holder: repositoryName(source, repositories) }))
    .sort((a, b) => {
      if ((a.holder === "") !== (b.holder === "")) return a.holder === "" ? 1 : -1;
      return a.holder.localeCompare(b.holder) || a.source.title.localeCompare(b.source.title);
    })
    .map(({ source }) => source);
}

// What the find searches of each source, lowercased, made once for a list and its
// repositories: each keystroke of a find over ten thousand sources then only compares.
const searched = new WeakMap<readonly MasterSource[], { repositories: ReadonlyMap<number, Repository>; texts: string[] }>();

function searchTexts(sources: readonly MasterSource[], repositories: ReadonlyMap<number, Repository>): string[] {
  const known = searched.get(sources);
  if (known?.repositories === repositories) return known.texts;
  const texts = sources.map((source) => [source.title, source.author ?? "", repositoryName(source, repositories)].join(" ").toLowerCase());
  searched.set(sources, { repositories, texts });
  return texts;
}

export interface SourceGroup {
  name: string;
  sources: MasterSource[];
}

// The modern look's groups: repository names sorted, "No repository" last; each keeps the order
// of the listed sources.
export function groupedSources(listed: readonly MasterSource[], repositories: ReadonlyMap<number, Repository>): SourceGroup[] {
  const groups = new Map<string, MasterSource[]>();
  for (const source of listed) {
    const name = repositoryName(source, repositories) || NO_REPOSITORY;
    const members = groups.get(name);
    if (members) members.push(source);
    else groups.set(name, [source]);
  }
  return [...groups.entries()]
    .sort(([a], [b]) => (a === NO_REPOSITORY ? 1 : b === NO_REPOSITORY ? -1 : a.localeCompare(b)))
    .map(([name, members]) => ({ name, sources: members }));
}

// The source ↓ or ↑ moves to from the current one among the listed; the first or last when the
// current one is not listed.
export function steppedSource(listed: readonly MasterSource[], current: number | null, step: 1 | -1): number | null {
  if (listed.length === 0) return null;
  const at = listed.findIndex((source) => source.id === current);
  if (at < 0) return (step === 1 ? listed[0] : listed[listed.length - 1]).id;
  return listed[Math.min(listed.length - 1, Math.max(0, at + step))].id;
}

export const citationCountText = (count: number) => plural(count, "citation");

export function matchingCitations(rows: readonly CitationRow[], label: (row: CitationRow) => string, find: string): CitationRow[] {
  const text = find.trim().toLowerCase();
  return rows.filter((row) => `${label(row)} ${row.comment ?? ""}`.toLowerCase().includes(text));
}

// --- Deleting -------------------------------------------------------------------------------

export const UNDO_HINT = " You can undo this with Ctrl+Z.";

// The attached count is the row's link count, else the number of usage rows.
export function deleteCitationText(linkCount: number | null | undefined, usageRows: number): string {
  const count = linkCount ?? usageRows;
  return `Delete this source citation?${count === 0 ? "" : ` It is attached to ${plural(count, "fact")}.`}${UNDO_HINT}`;
}

export function sourceInUseText(title: string, citations: number): string {
  return `${title} is used by ${plural(citations, "source citation")}. Use Replace… to move them to another source, or delete them in the Sources workspace first.`;
}

export function repositoryInUseText(name: string, sources: number): string {
  return `${name} is used by ${plural(sources, "source")}. Use Replace… to move them to another repository, or change those sources first.`;
}

export const deleteRecordText = (kind: "source" | "repository", name: string) => `Delete the ${kind} "${name}"?${UNDO_HINT}`;

// --- The managers ---------------------------------------------------------------------------

const collator = () => new Intl.Collator(undefined, { sensitivity: "base" });

// Sorted by name ignoring case and accents.
export function sortedByName<T>(records: readonly T[], name: (record: T) => string): T[] {
  const compare = collator().compare;
  return [...records].sort((a, b) => compare(name(a), name(b)));
}

// The first record whose name starts with the text, else the first that contains it, ignoring
// case and accents.
export function foundRecord<T>(records: readonly T[], name: (record: T) => string, text: string): T | null {
  const wanted = fold(text.trim());
  if (wanted === "") return null;
  const names = records.map((record) => fold(name(record)));
  const at = names.findIndex((item) => item.startsWith(wanted));
  const index = at >= 0 ? at : names.findIndex((item) => item.includes(wanted));
  return index >= 0 ? records[index] : null;
}

const fold = (text: string) => text.normalize("NFD").replace(/\p{M}/gu, "").toLocaleLowerCase();

// --- The citation pane ----------------------------------------------------------------------

export interface StoredExtra {
  guidance: Guidance | null;
  web_address: string | null;
  include_web: boolean;
  reference_note: string | null;
}

// The citation's current extras with the changed part replaced.
export function extraPayload(row: CitationRow, change: Partial<StoredExtra>): StoredExtra {
  return {
    guidance: row.guidance ?? null,
    web_address: row.web_address ?? null,
    include_web: row.include_web ?? false,
    reference_note: row.reference_note ?? null,
    ...change,
  };
}

// What leaving the wording field stores: nothing to send (undefined), the wording, or null to
// clear it. A text equal to the generated note, or empty, clears only a stored wording.
export function wordingChange(typed: string, generated: string, stored: string | null | undefined): string | null | undefined {
  const text = typed.trim();
  const clears = text === "" || text === generated.trim();
  if (clears) return clean(stored) === "" ? undefined : null;
  return typed === (stored ?? "") ? undefined : typed;
}

export const noneIfEmpty = (text: string) => (text.trim() === "" ? null : text.trim());

export type CitationChange = { master_source_id?: number; page_number?: string; comment?: string; include_comment?: boolean };

// The row's fields the pane saves with `save_citation`, with one part changed, as stored.
export function citationFields(row: CitationRow, change: CitationChange) {
  return {
    master_source_id: change.master_source_id ?? row.master_source_id,
    page_number: noneIfEmpty(change.page_number ?? row.page_number ?? ""),
    comment: noneIfEmpty(change.comment ?? row.comment ?? ""),
    include_comment: change.include_comment ?? row.include_comment ?? false,
  };
}

// The citation fields `save_citation` takes from the pane, with one part changed.
export function citationInput(row: CitationRow, change: CitationChange) {
  return { ...citationFields(row, change), target: null, certainty: null };
}

// --- User information -----------------------------------------------------------------------

export interface UserInfo {
  name: string;
  address: string;
  phone: string;
  email: string;
}

export const EMPTY_USER_INFO: UserInfo = { name: "", address: "", phone: "", email: "" };

// The stored JSON text as the form's fields: missing fields, an absent value or a text that is
// no object give empty ones.
export function parseUserInfo(stored: string | null | undefined): UserInfo {
  let value: unknown = null;
  try {
    value = stored ? JSON.parse(stored) : null;
  } catch {
    value = null;
  }
  const record = value !== null && typeof value === "object" ? (value as Record<string, unknown>) : {};
  const text = (key: keyof UserInfo) => (typeof record[key] === "string" ? (record[key] as string) : "");
  return { name: text("name"), address: text("address"), phone: text("phone"), email: text("email") };
}
