// The family tree chart: the ancestors on arcs above the primary person, from 170 degrees down
// to 10. Each ancestor takes a share of its child's angle in proportion to the leaf positions
// above it and sits in the middle of its share; each generation's radius leaves room for the
// boxes of the one inside it and for the leaves along the arc.
import type { ChartBox, ChartLine } from "../chartModel";
import { MAX_BOXES, tooManyBoxes } from "../limits";
import { ancestorTree, type AncestorSlot } from "./ancestors";
import { duplicateNumbers, finishSheet, type LayoutInput } from "./layoutInput";

const FROM = (170 * Math.PI) / 180;
const ARC = (160 * Math.PI) / 180;

interface Placed {
  slot: AncestorSlot;
  box: ChartBox;
  angle: number;
}

function leaves(slot: AncestorSlot, counted: Map<AncestorSlot, number>): number {
  const drawn = slot.parents.filter((parent) => !parent.hidden);
  const count = drawn.length === 0 ? 1 : drawn.reduce((sum, parent) => sum + leaves(parent, counted), 0);
  counted.set(slot, count);
  return count;
}

export function familyTreeChart(input: LayoutInput) {
  const { index, options, measurer, fonts } = input;
  const tree = ancestorTree(index, input.primaryId, options.generations, { ...options, spacing: options.spacing === "perfect" ? "collapsed" : options.spacing });
  if (tree.drawn.length > MAX_BOXES) throw tooManyBoxes(tree.drawn.length, options.includeEmptyBranches);
  const numbers = options.duplicateAncestors ? duplicateNumbers(tree.drawn.map((slot) => slot.personId)) : new Map<number, number>();
  const boxOf = (slot: AncestorSlot): ChartBox => {
    if (slot.personId === null) return measurer.emptyBox();
    const number = numbers.get(slot.personId);
    const box = measurer.box({ person: index.people.get(slot.personId) ?? null, coupleId: slot.coupleId, primary: slot.generation === 0, ...(number ? { prefix: `[${number}]` } : {}) });
    box.duplicate = slot.duplicate;
    return box;
  };
  const boxes = new Map(tree.drawn.map((slot) => [slot, boxOf(slot)]));
  const W = Math.max(...[...boxes.values()].map((box) => box.width));
  const H = Math.max(...[...boxes.values()].map((box) => box.height));
  const nameSize = fonts.name.size;
  const custom = options.spacing === "custom" ? options.customSpacing : null;
  const generationGap = custom?.generation ?? 3 * nameSize;
  const boxGap = custom?.box ?? nameSize;
  const counted = new Map<AncestorSlot, number>();
  const total = leaves(tree.root, counted);
  const G = Math.max(...tree.drawn.map((slot) => slot.generation));
  const radii = [0];
  for (let g = 1; g <= G; g += 1) {
    const step = H + generationGap;
    const spread = ((W + boxGap) * total) / ARC;
    radii.push(Math.max(radii[g - 1] + step, g === 1 ? 1.2 * step : 0, g === G ? spread : (spread * g) / G));
  }
  const placed: Placed[] = [];
  const lines: ChartLine[] = [];
  const rootBox = boxes.get(tree.root)!;
  rootBox.x = -rootBox.width / 2;
  rootBox.y = 1.1 * H - rootBox.height / 2;
  placed.push({ slot: tree.root, box: rootBox, angle: Math.PI / 2 });
  const visit = (slot: AncestorSlot, from: number, share: number) => {
    const child = boxes.get(slot)!;
    let start = from;
    for (const parent of slot.parents.filter((entry) => !entry.hidden)) {
      const part = (share * counted.get(parent)!) / counted.get(slot)!;
      const angle = start - part / 2;
      const radius = radii[parent.generation];
      const box = boxes.get(parent)!;
      box.x = radius * Math.cos(angle) - box.width / 2;
      box.y = -radius * Math.sin(angle) - box.height / 2;
      placed.push({ slot: parent, box, angle });
      lines.push({ points: [[child.x + child.width / 2, child.y + child.height / 2], [box.x + box.width / 2, box.y + box.height / 2]] });
      visit(parent, start, part);
      start -= part;
    }
  };
  visit(tree.root, FROM, ARC);
  const sheet = finishSheet(placed.map((entry) => entry.box), lines, [], fonts);
  return { sheets: [sheet], boxCount: placed.length };
}
