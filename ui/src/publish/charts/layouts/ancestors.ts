// The ancestors of the primary person as a tree of slots, built generation by generation (so
// that "already drawn" follows row order): each person with the father and mother of their
// preferred parent set, empty slots where a parent is missing and empty branches are on (or
// room kept for them with perfect spacing), a person already drawn again only when duplicate
// ancestor lines are asked for.
import type { ChartOptions } from "../chartOptions";
import type { PeopleIndex } from "../peopleIndex";

export interface AncestorSlot {
  personId: number | null;
  // Generations above the primary person: 0 for the primary person.
  generation: number;
  // An empty slot is drawn as an empty box, or only keeps room when `hidden`.
  hidden: boolean;
  duplicate: boolean;
  parents: AncestorSlot[];
  // The couple of the parents shown, for the marriage line.
  coupleId?: number;
}

export interface AncestorTree {
  root: AncestorSlot;
  // Every drawn slot in row order, then drawing order.
  drawn: AncestorSlot[];
}

export function ancestorTree(index: PeopleIndex, primaryId: number, generations: number, options: ChartOptions): AncestorTree {
  const root: AncestorSlot = { personId: primaryId, generation: 0, hidden: false, duplicate: false, parents: [] };
  const drawn: AncestorSlot[] = [root];
  const seen = new Set<number>([primaryId]);
  const keepRoom = options.includeEmptyBranches || options.spacing === "perfect";
  let row = [root];
  for (let generation = 1; generation <= generations && row.length > 0; generation += 1) {
    const next: AncestorSlot[] = [];
    for (const child of row) {
      // A duplicate's ancestors are drawn once; empty slots have none.
      if (child.personId === null) continue;
      const set = index.people.get(child.personId)?.preferredSet ?? null;
      const found = [set?.father ?? null, set?.mother ?? null].map((id) => (id !== null && index.people.has(id) ? id : null));
      if (found.every((id) => id === null) && !keepRoom) continue;
      if (set && found.some((id) => id !== null)) child.coupleId = set.coupleId;
      for (const id of found) {
        if (id === null) {
          if (!keepRoom) continue;
          const slot: AncestorSlot = { personId: null, generation, hidden: !options.includeEmptyBranches, duplicate: false, parents: [] };
          child.parents.push(slot);
          if (!slot.hidden) drawn.push(slot);
          continue;
        }
        const again = seen.has(id);
        if (again && !options.duplicateAncestors) continue;
        seen.add(id);
        const slot: AncestorSlot = { personId: id, generation, hidden: false, duplicate: again, parents: [] };
        child.parents.push(slot);
        drawn.push(slot);
        next.push(slot);
      }
    }
    if (keepRoom) emptyAbove(row.flatMap((child) => child.parents.filter((slot) => slot.personId === null)), generation, generations, options, drawn);
    row = next;
  }
  return { root, drawn };
}

// Empty slots have empty parents up to the last generation when room is kept for them.
function emptyAbove(empties: AncestorSlot[], generation: number, generations: number, options: ChartOptions, drawn: AncestorSlot[]): void {
  let empty = empties;
  for (let above = generation + 1; above <= generations && empty.length > 0; above += 1) {
    const next: AncestorSlot[] = [];
    for (const slot of empty) {
      for (let side = 0; side < 2; side += 1) {
        const parent: AncestorSlot = { personId: null, generation: above, hidden: !options.includeEmptyBranches, duplicate: false, parents: [] };
        slot.parents.push(parent);
        if (!parent.hidden) drawn.push(parent);
        next.push(parent);
      }
    }
    empty = next;
  }
}
