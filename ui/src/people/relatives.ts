// The family of a loaded person as the People views show it, and the `attach_relative`
// request that adds each kind of relative.
import type { PersonRecord, Relative } from "../records/model";

export type RelativeRole = "father" | "mother" | "parents" | "spouse" | "child";

export interface ParentSet {
  relationshipId: number;
  parents: Relative[];
  preferred: boolean;
}

// The person's parent sets in the order they came, each with its parents by id.
export function parentSets(person: PersonRecord): ParentSet[] {
  const sets = new Map<number, ParentSet>();
  for (const parent of person.parents ?? []) {
    const set = sets.get(parent.relationship_id) ?? { relationshipId: parent.relationship_id, parents: [], preferred: false };
    set.parents.push(parent);
    set.preferred ||= parent.preferred === true;
    sets.set(parent.relationship_id, set);
  }
  for (const set of sets.values()) set.parents.sort((a, b) => a.person.id - b.person.id);
  return [...sets.values()];
}

// The preferred set, else the first.
export function preferredParents(person: PersonRecord): ParentSet | null {
  const sets = parentSets(person);
  return sets.find((set) => set.preferred) ?? sets[0] ?? null;
}

const PARENT_SEX: Readonly<Record<"father" | "mother", string>> = { father: "Male", mother: "Female" };

// A father (or mother) can be added while the preferred set has room and no parent of that sex.
export function canAddParent(person: PersonRecord, role: "father" | "mother"): boolean {
  const parents = preferredParents(person)?.parents ?? [];
  return parents.length < 2 && !parents.some((parent) => parent.person.sex === PARENT_SEX[role]);
}

// The relative a request names: a person picked from the list (by id), else a new one of the
// typed name and the sex code.
export interface RelativeChoice {
  id: number | null;
  name: string;
  sex: string;
}

export interface AttachRequest {
  person_id: number;
  role: "spouse" | "child" | "parents";
  relationship_id: number | null;
  first: RelativeChoice | null;
  second: RelativeChoice | null;
  nature: string;
  status: string;
}

// What the Add dialog asks for: the relative (for "parents" the father, with the mother as
// `second`), a child's couple, the parent-child nature and a new spouse's status.
export interface AttachChoices {
  first: RelativeChoice;
  second?: RelativeChoice;
  coupleId?: number | null;
  nature?: string;
  status?: string;
}

// The name as the back end takes it, words with the surname last: spaces collapsed, and the
// slashes of the "Given /Surname/" form dropped.
export function relativeName(typed: string): string {
  return typed.replaceAll("/", " ").trim().replace(/\s+/g, " ");
}

// A new parent completes the preferred set when it has one parent, which keeps its place: a new
// father comes first and that parent second, a new mother after it.
function parentRequest(person: PersonRecord, role: "father" | "mother", added: RelativeChoice) {
  const set = preferredParents(person);
  const single = set?.parents.length === 1 ? set : null;
  const existing = single ? { id: single.parents[0].person.id, name: "", sex: "U" } : null;
  const [first, second] = role === "father" ? [added, existing] : [existing, added];
  return { relationship_id: single?.relationshipId ?? null, first, second };
}

// The `attach_relative` request for the role's relative. A child joins the chosen couple, or
// the person alone without one.
export function attachRequest(person: PersonRecord, role: RelativeRole, choices: AttachChoices): AttachRequest {
  const named = (choice: RelativeChoice) => ({ ...choice, name: relativeName(choice.name) });
  const base = { person_id: person.id, nature: choices.nature ?? "birth", status: role === "spouse" ? (choices.status ?? "married") : "" };
  const first = named(choices.first);
  if (role === "spouse") return { ...base, role, relationship_id: null, first, second: null };
  if (role === "child") return { ...base, role, relationship_id: choices.coupleId ?? null, first, second: null };
  if (role === "parents") return { ...base, role, relationship_id: null, first, second: choices.second ? named(choices.second) : null };
  return { ...base, role: "parents", ...parentRequest(person, role, first) };
}
