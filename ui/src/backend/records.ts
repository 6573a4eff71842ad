// The records that cross the bridge, as the back end's replies carry them, and what the page
// compares them by. Every layer may use them; none of them holds behaviour of a view.

// The open tree as `tree_info` describes it.
export interface TreeInfo {
  path: string;
  name: string;
  tree_id?: string | null;
  stats?: Record<string, unknown>;
  privatized?: boolean;
}

// The same tree: the same file holding the same tree, so a replaced file counts as another.
export function sameTree(a: TreeInfo | null, b: TreeInfo | null): boolean {
  if (a === null || b === null) return a === b;
  return a.path === b.path && (a.tree_id ?? null) === (b.tree_id ?? null);
}

// One text for a tree, as `sameTree` tells trees apart: what a view keys its memory by.
export function treeKey(tree: TreeInfo): string {
  return `${tree.path}\n${tree.tree_id ?? ""}`;
}

export interface RecentTree {
  path: string;
  name: string;
  exists: boolean;
}

export interface WindowInfo {
  label: string;
  title: string;
  current: boolean;
}

export interface PersonName {
  given?: string | null;
  surname?: string | null;
  preferred?: boolean;
}

// One person of a list (`list_persons`, `search`).
export interface PersonSummary {
  id: number;
  display_name: string;
  sex?: string;
  birth?: string | null;
  death?: string | null;
}

// One person of `ancestor_tree`'s reply with their ancestors; "father" is the first partner of
// the parent couple and "mother" the second, whatever their sex.
export interface AncestorNode {
  person: PersonSummary;
  spouses: PersonSummary[];
  parents: AncestorNode[];
  parent_relationship_id?: number | null;
  slot?: "father" | "mother" | null;
}

// One person of `descendant_tree`'s reply with the children of all their couples.
export interface DescendantNode {
  person: PersonSummary;
  children: DescendantNode[];
}

export interface FrameFact {
  tag: string;
  date?: { display?: string | null } | null;
}

// The parts of `get_person`'s reply that the window's frame reads.
export interface LoadedPerson {
  id: number;
  names?: PersonName[];
  facts?: FrameFact[];
}

// The loaded person, with the couples the "edit-relationship" command falls back on.
export interface PersonDetail extends LoadedPerson {
  spouses?: { relationship_id: number }[];
}

// A record of any kind, as commands that attach or link things name it.
export interface LinkTarget {
  kind: string;
  id: number;
}

// Where a link to any record leads, as the back end resolves it.
export interface RecordLink {
  exists: boolean;
  target: LinkTarget;
  person_id?: number | null;
  source_id?: number | null;
}

// The kind of a tree chart, as the charts store it.
export type ChartKind = string;

// One backup run, as `backup_status`, `auto_backup_now` and the timer's tick describe it.
export interface BackupRecord {
  time: number;
  ok: boolean;
  kind: "auto" | "manual";
  reason: string;
  path: string | null;
  error: string | null;
  pruned: string[];
}

// One row of `change_log`, newest first; the time is UTC as "YYYY-MM-DD HH:MM:SS", and the
// person id is absent once the person is gone.
export interface ChangeLogEntry {
  id: number;
  timestamp: string;
  action: string;
  label: string;
  person_id?: number | null;
  person_name: string;
}

// --- Person filters and colour coding ------------------------------------------------------

// The test of a criteria condition; the spellings of subject, field and condition are the
// filter evaluation's own.
export interface Criterion {
  subject: string;
  field: string | null;
  condition: string;
  value: string;
  matchAll: boolean;
  alternate: boolean;
}

// One step of a person filter, evaluated in the list's order.
export type FilterCondition =
  | { kind: "person"; include: boolean; personId: number }
  | { kind: "all"; include: boolean }
  | { kind: "ancestors"; personId: number; generations: number; preferredParents: boolean; preferredSpouses: boolean; descendantGenerations: number | null }
  | { kind: "descendants"; personId: number }
  | { kind: "criteria"; include: boolean; criterion: Criterion };

export type FilterColor = "red" | "orange" | "yellow" | "green" | "lightBlue" | "blue" | "purple" | "pink";

// A saved filter of the tree; one made here and not yet saved has an id of 0 or below.
export interface SmartFilter {
  id: number;
  name: string;
  color: FilterColor | null;
  conditions: FilterCondition[];
}

// `evaluate_person_filter`'s reply: one description per condition, in their order.
export interface FilterEvaluation {
  ids: number[];
  descriptions: string[];
}

export type ColorScheme = "person" | "ancestors" | "fourColor" | "descendants";

export interface ColorCode {
  personId: number;
  scheme: ColorScheme;
  colors: FilterColor[];
  includeDescendants: boolean;
}

export interface ColorReason {
  before: string;
  personId: number;
  name: string;
  after: string;
  own: boolean;
  persons: number;
}

export interface PersonMarks {
  id: number;
  marks: { color: FilterColor; reasons: ColorReason[] }[];
}

// One line of `smart_filter_colors`: the colours of the coloured saved filters holding a person.
export interface PersonColors {
  id: number;
  colors: FilterColor[];
}
