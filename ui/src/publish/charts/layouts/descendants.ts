// The descendants of the primary person as families: each person followed by their spouses,
// their children grouped by couple (children of no shown couple first), down to the descendant
// generations. A person already drawn is drawn again only as a single box without descendants.
import type { ChartOptions } from "../chartOptions";
import type { PeopleIndex } from "../peopleIndex";

export interface FamilySlot {
  personId: number;
  generation: number;
  duplicate: boolean;
  spouses: { personId: number; coupleId: number; duplicate: boolean }[];
  children: FamilySlot[];
  // For each child, the spouse it hangs from (an index into `spouses`), or -1 for the person.
  hangs: number[];
  // For each child, its couple group.
  groups: number[];
}

export function descendantFamilies(index: PeopleIndex, primaryId: number, generations: number, options: ChartOptions): { root: FamilySlot; count: number; ids: number[] } {
  const seen = new Set<number>();
  const ids: number[] = [];
  const draw = (id: number) => {
    const again = seen.has(id);
    seen.add(id);
    ids.push(id);
    return again;
  };
  const root: FamilySlot = { personId: primaryId, generation: 0, duplicate: draw(primaryId), spouses: [], children: [], hangs: [], groups: [] };
  let row = [root];
  for (let generation = 0; row.length > 0; generation += 1) {
    const next: FamilySlot[] = [];
    for (const family of row) {
      if (family.duplicate) continue;
      const person = index.people.get(family.personId);
      if (!person) continue;
      if (generation > 0 || options.includeSpouses) {
        const couples = new Set<number>();
        for (const spouse of person.spouses) {
          if (couples.has(spouse.coupleId) || !index.people.has(spouse.personId)) continue;
          couples.add(spouse.coupleId);
          family.spouses.push({ personId: spouse.personId, coupleId: spouse.coupleId, duplicate: draw(spouse.personId) });
        }
      }
      if (generation >= generations) continue;
      const shown = new Map(family.spouses.map((spouse, at) => [spouse.coupleId, at]));
      const couples = [...person.children.keys()].sort((a, b) => (shown.has(a) ? 1 : 0) - (shown.has(b) ? 1 : 0) || (shown.get(a) ?? 0) - (shown.get(b) ?? 0));
      for (const coupleId of couples) {
        for (const childId of person.children.get(coupleId) ?? []) {
          if (!index.people.has(childId)) continue;
          const child: FamilySlot = { personId: childId, generation: generation + 1, duplicate: draw(childId), spouses: [], children: [], hangs: [], groups: [] };
          family.children.push(child);
          family.hangs.push(shown.get(coupleId) ?? -1);
          family.groups.push(shown.has(coupleId) ? coupleId : -1);
          next.push(child);
        }
      }
    }
    row = next;
  }
  return { root, count: ids.length, ids };
}
