// The bow tie: the primary person in the middle, the father's ancestors spreading to the left and
// the mother's to the right, each side a horizontal pedigree of one generation fewer whose first
// box stands the generation spacing away from the primary person's box, joined to it by a line
// at the centre height. Siblings stack below the primary person.
import type { ChartBox, ChartLine, ChartText } from "../chartModel";
import { MAX_BOXES, tooManyBoxes } from "../limits";
import { ancestorTree, type AncestorSlot } from "./ancestors";
import { duplicateNumbers, finishSheet, type LayoutInput } from "./layoutInput";
import { treeChart } from "./treeChart";

interface Side {
  boxes: ChartBox[];
  lines: ChartLine[];
  texts: ChartText[];
  first: ChartBox;
}

function shift(side: Side, dx: number, dy: number, mirror: boolean): void {
  for (const box of side.boxes) {
    if (mirror) box.x = -box.x - box.width;
    box.x += dx;
    box.y += dy;
  }
  for (const line of side.lines) line.points = line.points.map(([x, y]) => [(mirror ? -x : x) + dx, y + dy]);
}

export function bowtieChart(input: LayoutInput) {
  const { index, options, measurer, spacing, fonts } = input;
  const primary = index.people.get(input.primaryId)!;
  const set = primary.preferredSet;
  const parentIds = [set?.father ?? null, set?.mother ?? null].map((id) => (id !== null && index.people.has(id) ? id : null));
  const trees = parentIds.map((id) => (id === null ? null : ancestorTree(index, id, options.generations - 1, options)));
  const siblings = options.includeSiblings && set ? [...new Set([set.father, set.mother].flatMap((id) => (id === null ? [] : (index.people.get(id)?.children.get(set.coupleId) ?? []))))].filter((id) => id !== primary.id) : [];
  const total = 1 + siblings.length + trees.reduce((sum, tree, at) => sum + (tree ? tree.drawn.length : options.includeEmptyBranches && parentIds[at] === null ? 1 : 0), 0);
  if (total > MAX_BOXES) throw tooManyBoxes(total, options.includeEmptyBranches);
  const numbers = options.duplicateAncestors ? duplicateNumbers([primary.id, ...trees.flatMap((tree) => tree?.drawn.map((slot) => slot.personId) ?? [])]) : new Map<number, number>();
  const boxOfPerson = (personId: number, duplicate: boolean, coupleId?: number) => {
    const number = numbers.get(personId);
    const box = measurer.box({ person: index.people.get(personId) ?? null, coupleId, ...(number ? { prefix: `[${number}]` } : {}) });
    box.duplicate = duplicate;
    return box;
  };
  const boxOfSlot = (slot: AncestorSlot) => (slot.hidden ? null : slot.personId === null ? measurer.emptyBox() : boxOfPerson(slot.personId, slot.duplicate, slot.coupleId));
  const root = measurer.box({ person: primary, primary: true, coupleId: set?.coupleId, ...(numbers.get(primary.id) ? { prefix: `[${numbers.get(primary.id)}]` } : {}) });
  root.x = -root.width / 2;
  root.y = -0.2 * root.height;
  const boxes: ChartBox[] = [root];
  const lines: ChartLine[] = [];
  const texts: ChartText[] = [];
  trees.forEach((tree, at) => {
    const mirror = at === 1;
    let side: Side | null = null;
    if (tree) {
      const parts = treeChart(input, { up: tree.root, upDepth: options.generations, down: null, vertical: false, boxOfSlot, boxOfPerson });
      side = { ...parts, first: parts.boxes.find((box) => box.personId === parentIds[at])! };
    } else if (options.includeEmptyBranches) {
      const empty = measurer.emptyBox();
      side = { boxes: [empty], lines: [], texts: [], first: empty };
    }
    if (!side) return;
    // The pedigree grows to the left from its first box; the mother's side is its mirror image.
    const firstX = mirror ? -side.first.x - side.first.width : side.first.x;
    const dx = mirror ? root.x + root.width + spacing.generation - firstX : root.x - spacing.generation - (side.first.x + side.first.width);
    shift(side, dx, -(side.first.y + side.first.height / 2), mirror);
    boxes.push(...side.boxes);
    lines.push(...side.lines);
    texts.push(...side.texts);
    const from = mirror ? side.first.x : side.first.x + side.first.width;
    lines.push({ points: [[from, 0], [mirror ? root.x + root.width : root.x, 0]] });
  });
  let below = root.y + root.height;
  for (const id of siblings) {
    const box = measurer.box({ person: index.people.get(id) ?? null });
    box.x = -box.width / 2;
    box.y = below + spacing.box;
    below = box.y + box.height;
    boxes.push(box);
  }
  return { sheets: [finishSheet(boxes, lines, texts, fonts)], boxCount: boxes.length };
}
