// The vertical pedigree: the primary person at the bottom, each generation of ancestors a row
// above, each couple centred over the span of their own ancestors. In book layout the tree is
// cut into pages of a few generations, linked by "Continued on" and "Continued from" labels.
import type { ChartBox, ChartLine, ChartText, Sheet } from "../chartModel";
import { MAX_BOXES, MAX_PAGES, tooManyBookPages, tooManyBoxes } from "../limits";
import { ancestorTree, type AncestorSlot } from "./ancestors";
import { duplicateNumbers, finishSheet, generationLabel, type LayoutInput } from "./layoutInput";
import { elbow, placeTree, rowPositions, treeNodes, type TreeNode } from "./treePlacement";

interface Labels {
  above: Map<AncestorSlot, string[]>;
  below: Map<AncestorSlot, string>;
}

function boxOf(slot: AncestorSlot, input: LayoutInput, numbers: Map<number, number>): ChartBox | null {
  if (slot.hidden) return null;
  if (slot.personId === null) return input.measurer.emptyBox();
  const person = input.index.people.get(slot.personId) ?? null;
  const number = numbers.get(slot.personId);
  const box = input.measurer.box({ person, coupleId: slot.coupleId, primary: slot.generation === 0 && slot.personId === input.primaryId, ...(number ? { prefix: `[${number}]` } : {}) });
  box.duplicate = slot.duplicate;
  return box;
}

// Lays out the slots from `top` up to `depth` generations above it as one sheet.
function pedigreeSheet(top: AncestorSlot, depth: number, input: LayoutInput, numbers: Map<number, number>, labels: Labels): Sheet {
  const { spacing, fonts, options } = input;
  const nodes = new Map<TreeNode, AncestorSlot>();
  const make = (slot: AncestorSlot, level: number): TreeNode => {
    const box = boxOf(slot, input, numbers);
    const empty = box ?? input.measurer.emptyBox();
    const node: TreeNode = { box, row: -level, across: empty.width, depth: empty.height, kids: [], centre: 0, width: 0, span: 0 };
    nodes.set(node, slot);
    if (level + 1 < depth) node.kids = slot.parents.map((parent) => make(parent, level + 1));
    return node;
  };
  const root = make(top, 0);
  placeTree(root, spacing);
  const all = treeNodes(root);
  const rowDepth = Math.max(...all.map((node) => node.depth));
  const positions = rowPositions(new Map(all.map((node) => [node.row, rowDepth])), spacing.generation);
  const boxes: ChartBox[] = [];
  const lines: ChartLine[] = [];
  const texts: ChartText[] = [];
  const top_ = (node: TreeNode) => positions.get(node.row)! - rowDepth / 2;
  // Boxes in row order, then drawing order.
  for (const node of [...all].sort((a, b) => b.row - a.row || a.centre - b.centre)) {
    if (!node.box) continue;
    node.box.x = node.centre - node.box.width / 2;
    node.box.y = top_(node);
    boxes.push(node.box);
    const slot = nodes.get(node)!;
    const above = labels.above.get(slot);
    if (above && node.row === -(depth - 1)) {
      above.forEach((text, at) => texts.push({ text, element: "label", x: node.centre, y: node.box!.y - 2 - (above.length - 1 - at) * fonts.label.size * 1.18, anchor: "middle" }));
    }
    const below = labels.below.get(slot);
    if (below && node.row === 0) texts.push({ text: below, element: "label", x: node.centre, y: node.box.y + node.box.height + fonts.label.size * 1.2, anchor: "middle" });
  }
  for (const node of all) {
    const drawnKids = node.kids.filter((kid) => kid.box);
    if (!node.box || drawnKids.length === 0) continue;
    const parentBottom = top_(drawnKids[0]) + rowDepth;
    const middle = (parentBottom + node.box.y) / 2;
    lines.push(...elbow([node.centre, node.box.y], middle, drawnKids.map((kid) => [kid.centre, kid.box!.y + kid.box!.height]), true));
  }
  if (options.showGenerationLabels) {
    const left = Math.min(...boxes.map((box) => box.x));
    const levels = [...new Set(all.filter((node) => node.box).map((node) => node.row))];
    for (const row of levels) {
      const generation = nodes.get(all.find((node) => node.row === row)!)!.generation;
      if (generation === 0) continue;
      const text = generationLabel(generation, true);
      texts.push({ text, element: "label", x: left - spacing.box - text.length * fonts.label.size * 0.55, y: positions.get(row)! });
    }
  }
  return finishSheet(boxes, lines, texts, fonts);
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

export function verticalPedigree(input: LayoutInput, book: boolean): { sheets: Sheet[]; boxCount: number } {
  const { options } = input;
  const tree = ancestorTree(input.index, input.primaryId, options.generations, options);
  const total = tree.drawn.length;
  if (total > MAX_BOXES) throw tooManyBoxes(total, options.includeEmptyBranches);
  const numbers = options.duplicateAncestors ? duplicateNumbers(tree.drawn.map((slot) => slot.personId)) : new Map<number, number>();
  if (!book) return { sheets: [pedigreeSheet(tree.root, options.generations + 1, input, numbers, { above: new Map(), below: new Map() })], boxCount: total };
  const { tops, labels } = bookPages(tree.root, options.generationsPerPage, options.includeEmptyBranches);
  return { sheets: tops.map((top) => pedigreeSheet(top, options.generationsPerPage, input, numbers, labels)), boxCount: total };
}
