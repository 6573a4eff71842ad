// What the person's relationships page edits: the links to each parent set and to each child,
// as `update_child_link` takes them, and the couples with their children.
import type { PersonRecord, Relative } from "../records/model";

export interface ChildLinkChange {
  fatherNature?: string;
  motherNature?: string;
  childOrder?: number;
  preferred?: true;
}

// `update_child_link`'s arguments: only the values changed, the others null (kept).
export function childLinkArgs(childId: number, relationshipId: number, change: ChildLinkChange) {
  return { childId, relationshipId, fatherNature: null, motherNature: null, childOrder: null, preferred: null, ...change };
}

// The nature of one side of a link: the father's side is the couple's first partner.
export function sideNature(relative: Relative, nature: string): ChildLinkChange {
  return relative.link_side === "mother" ? { motherNature: nature } : { fatherNature: nature };
}

// The child order typed into the field, when it is a new whole number of 1 or more; anything
// else (empty, 0, a fraction, the stored value) saves nothing and the field shows the stored one.
export function childOrderEntry(text: string, stored: number | undefined): number | null {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const order = Number(trimmed);
  return order >= 1 && order !== stored ? order : null;
}

export interface CoupleChildren {
  relationshipId: number;
  spouse: Relative | null;
  children: Relative[];
}

// Each couple of the person with its children, in the order the couples came; a couple known
// only through its children (no partner recorded) comes after them.
export function couplesWithChildren(person: PersonRecord): CoupleChildren[] {
  const couples = new Map<number, CoupleChildren>();
  for (const spouse of person.spouses ?? []) couples.set(spouse.relationship_id, { relationshipId: spouse.relationship_id, spouse, children: [] });
  for (const child of person.children ?? []) {
    const couple = couples.get(child.relationship_id) ?? { relationshipId: child.relationship_id, spouse: null, children: [] };
    couple.children.push(child);
    couples.set(child.relationship_id, couple);
  }
  return [...couples.values()];
}
