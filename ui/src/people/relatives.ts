// The family of a loaded person as the People views show it, and the `attach_relative`
// request that adds each kind of relative.
import type { PersonRecord, Relative } from "../records/model";

export type RelativeRole = "father" | "mother" | "spouse" | "child";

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

export interface AttachRequest {
  person_id: number;
  role: "spouse" | "child" | "parents";
  relationship_id?: number;
  first?: { id?: number; name?: string; sex?: string };
  second?: { id?: number; name?: string; sex?: string };
  nature: string;
  status: string;
}

// The name as the back end takes it, words with the surname last: spaces collapsed, and the
// slashes of the "Given /Surname/" form dropped.
export function relativeName(typed: string): string {
  return typed.replaceAll("/", " ").trim().replace(/\s+/g, " ");
}

// The request adding a new person of `name` as the role's relative. A new parent completes the
// preferred set: a father comes first and the set's parent second, a mother after the parent.
// A child joins the shown couple, or the person alone when there is none.
export function attachRequest(person: PersonRecord, role: RelativeRole, name: string, couple: number | null): AttachRequest {
  const base = { person_id: person.id, nature: "birth", status: "" };
  if (role === "spouse") return { ...base, role: "spouse", first: { name, sex: "" } };
  if (role === "child") return { ...base, role: "child", ...(couple === null ? {} : { relationship_id: couple }), first: { name, sex: "" } };
  const added = { name, sex: PARENT_SEX[role] };
  const single = preferredParents(person)?.parents[0];
  const existing = single ? { id: single.person.id } : undefined;
  return role === "father" ? { ...base, role: "parents", first: added, second: existing } : { ...base, role: "parents", first: existing, second: added };
}
