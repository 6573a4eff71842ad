// The pedigree and hourglass charts: the primary person's ancestors in rows above them (to the
// left in the horizontal hourglass) and, in the hourglasses, the descendant families below (to
// the right). In book layout the vertical pedigree is cut into pages of a few generations,
// linked by "Continued on" and "Continued from" labels.
import type { ChartBox, Sheet } from "../chartModel";
import { MAX_BOXES, MAX_PAGES, tooManyBookPages, tooManyBoxes } from "../limits";
import { ancestorTree, type AncestorSlot } from "./ancestors";
import { descendantFamilies } from "./descendants";
import { duplicateNumbers, finishSheet, type LayoutInput } from "./layoutInput";
import { treeChart, type TreeRequest } from "./treeChart";

type Labels = NonNullable<TreeRequest["labels"]>;

function boxMaker(input: LayoutInput, numbers: Map<number, number>) {
  const person = (personId: number, duplicate: boolean, coupleId?: number): ChartBox => {
    const number = numbers.get(personId);
    const box = input.measurer.box({ person: input.index.people.get(personId) ?? null, coupleId, primary: personId === input.primaryId && !duplicate, ...(number ? { prefix: `[${number}]` } : {}) });
    box.duplicate = duplicate;
    return box;
  };
  const slot = (entry: AncestorSlot): ChartBox | null => {
    if (entry.hidden) return null;
    if (entry.personId === null) return input.measurer.emptyBox();
    return person(entry.personId, entry.duplicate, entry.coupleId);
  };
  return { person, slot };
}

// Book pages: the first starts with the primary person; each person in a page's last generation
// who has parents shown starts a further page.
function bookPages(root: AncestorSlot, perPage: number, emptyBranches: boolean): { tops: AncestorSlot[]; labels: Labels } {
  const tops = [root];
  const labels: Labels = { above: new Map(), below: new Map() };
  for (let page = 0; page < tops.length; page += 1) {
    let row = [tops[page]];
    for (let level = 1; level < perPage; level += 1) row = row.flatMap((slot) => slot.parents);
    for (const slot of row) {
      if (!slot.parents.some((parent) => !parent.hidden)) continue;
      tops.push(slot);
      if (tops.length > MAX_PAGES) throw tooManyBookPages(emptyBranches);
      labels.above.set(slot, ["Continued on", `page ${tops.length}`]);
      labels.below.set(slot, `Continued from page ${page + 1}`);
    }
  }
  return { tops, labels };
}

// The other children of the primary person's parents in that couple, in their order.
function siblingsOf(input: LayoutInput, coupleId: number, parents: (number | null)[]): number[] {
  const ids = parents.flatMap((id) => (id === null ? [] : (input.index.people.get(id)?.children.get(coupleId) ?? [])));
  return [...new Set(ids)].filter((id) => id !== input.primaryId && input.index.people.has(id));
}

export function pedigreeChart(input: LayoutInput, shape: { descendants: boolean; vertical: boolean; book: boolean }): { sheets: Sheet[]; boxCount: number } {
  const { options } = input;
  const tree = ancestorTree(input.index, input.primaryId, options.generations, options);
  const down = shape.descendants ? descendantFamilies(input.index, input.primaryId, options.descendantGenerations, options) : null;
  const set = input.index.people.get(input.primaryId)?.preferredSet;
  const siblingIds = options.includeSiblings && set ? siblingsOf(input, set.coupleId, [set.father, set.mother]) : [];
  const total = tree.drawn.length + siblingIds.length + (down ? down.count - 1 : 0);
  if (total > MAX_BOXES) throw tooManyBoxes(total, options.includeEmptyBranches);
  const order = [...(down?.ids ?? []), ...tree.drawn.slice(down ? 1 : 0).map((slot) => slot.personId)];
  const numbers = options.duplicateAncestors ? duplicateNumbers(order) : new Map<number, number>();
  const make = boxMaker(input, numbers);
  const sheet = (up: AncestorSlot, depth: number, labels?: Labels) => {
    const siblings = up === tree.root ? siblingIds.map((id) => make.person(id, false)) : [];
    const stack = shape.descendants && shape.vertical && options.lastGenerationVertical ? { stackGeneration: options.descendantGenerations } : {};
    const parts = treeChart(input, { up, upDepth: depth, down: down?.root ?? null, vertical: shape.vertical, boxOfSlot: make.slot, boxOfPerson: make.person, siblings, ...stack, ...(labels ? { labels } : {}) });
    return finishSheet(parts.boxes, parts.lines, parts.texts, input.fonts);
  };
  if (!shape.book) return { sheets: [sheet(tree.root, options.generations + 1)], boxCount: total };
  const { tops, labels } = bookPages(tree.root, options.generationsPerPage, options.includeEmptyBranches);
  return { sheets: tops.map((top) => sheet(top, options.generationsPerPage, labels)), boxCount: total };
}
