// Replies of `ancestor_tree` and `descendant_tree` for the tree chart's tests. Ancestors are
// numbered as an ahnentafel: the father of n is 2n, the mother 2n + 1.
import type { AncestorNode, DescendantNode, PersonSummary } from "../backend/records";

export function summary(id: number, name = `Given${id} Family${id}`, sex = id === 1 ? "Unknown" : id % 2 === 0 ? "Male" : "Female"): PersonSummary {
  return { id, display_name: name, sex, birth: `${2000 - 25 * Math.floor(Math.log2(id))}`, death: null };
}

// `depth` generations beyond person n; the people of `skip` (and their ancestors) are missing.
export function ancestors(depth: number, skip: ReadonlySet<number> = new Set(), n = 1): AncestorNode {
  const parents = depth === 0 ? [] : [2 * n, 2 * n + 1].filter((id) => !skip.has(id)).map((id) => ({ ...ancestors(depth - 1, skip, id), slot: id % 2 === 0 ? ("father" as const) : ("mother" as const) }));
  return { person: summary(n), spouses: [], parents, parent_relationship_id: parents.length > 0 ? 1000 + n : null, slot: null };
}

// A person whose children are given as a nested list of ids: [id, [children…]].
export type Descent = [number, Descent[]];

export function descendants([id, children]: Descent): DescendantNode {
  return { person: summary(id), children: children.map(descendants) };
}
