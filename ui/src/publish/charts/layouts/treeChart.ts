// The tree charts' common layout: the ancestors of the primary person on rows above (or to the
// left of) them and the descendant families on rows below (or to the right), each tree placed
// by simple placement and the two joined at the primary person's box. Vertical charts give
// every row the depth of the deepest; horizontal ones give each row its own.
import type { ChartBox, ChartLine, ChartText } from "../chartModel";
import type { AncestorSlot } from "./ancestors";
import type { FamilySlot } from "./descendants";
import { innerMargin } from "../chartStyle";
import { generationLabel, type LayoutInput } from "./layoutInput";
import type { ChartOptions } from "../chartOptions";
import { elbow, packTree, placeTree, rowPositions, treeNodes, type TreeNode } from "./treePlacement";

interface Node extends TreeNode {
  // The last generation stacked under the family's person, when asked.
  stacked?: ChartBox[];
  // Null keeps room for a box that is not drawn (perfect spacing).
  members: (ChartBox | null)[];
  kids: Node[];
  hangs?: number[];
  slot?: AncestorSlot;
}

export interface TreeParts {
  boxes: ChartBox[];
  lines: ChartLine[];
  texts: ChartText[];
}

export interface TreeRequest {
  up: AncestorSlot | null;
  upDepth: number;
  down: FamilySlot | null;
  vertical: boolean;
  boxOfSlot: (slot: AncestorSlot) => ChartBox | null;
  boxOfPerson: (personId: number, duplicate: boolean, coupleId?: number) => ChartBox;
  // The generation of descendants drawn stacked (vertical charts), or none.
  stackGeneration?: number;
  // The primary person's siblings, beside them on their row: after them in charts without
  // descendants, before them (away from the spouses) in the hourglasses.
  siblings?: ChartBox[];
  // Texts over or under a slot's box (book pages).
  labels?: { above: Map<AncestorSlot, string[]>; below: Map<AncestorSlot, string> };
}

function sizes(box: ChartBox, vertical: boolean): [across: number, depth: number] {
  return vertical ? [box.width, box.height] : [box.height, box.width];
}

function memberSizes(members: (ChartBox | null)[], empty: ChartBox, gap: number, vertical: boolean): [number, number] {
  const shown = members.map((box) => box ?? empty);
  const across = shown.reduce((sum, box, at) => sum + sizes(box, vertical)[0] + (at > 0 ? gap : 0), 0);
  return [across, Math.max(...shown.map((box) => sizes(box, vertical)[1]))];
}

export function treeChart(input: LayoutInput, request: TreeRequest): TreeParts {
  const { spacing, measurer, fonts, options } = input;
  const { vertical } = request;
  const empty = measurer.emptyBox();
  const margin = innerMargin(options.fontSize);
  const node = (members: (ChartBox | null)[], row: number): Node => {
    const [across, depth] = memberSizes(members, empty, spacing.spouse, vertical);
    return { members, row, across, depth, kids: [], centre: 0, width: 0, span: 0 };
  };
  const makeUp = (slot: AncestorSlot, level: number): Node => {
    const made = node([request.boxOfSlot(slot)], -level);
    made.slot = slot;
    if (level + 1 < request.upDepth) made.kids = slot.parents.map((parent) => makeUp(parent, level + 1));
    return made;
  };
  const makeDown = (family: FamilySlot): Node => {
    const members = [request.boxOfPerson(family.personId, family.duplicate), ...family.spouses.map((spouse) => request.boxOfPerson(spouse.personId, spouse.duplicate, spouse.coupleId))];
    const made = node(members, family.generation);
    if (vertical && family.generation + 1 === request.stackGeneration && family.children.length > 0) {
      // A stacked generation: each child under the one before, beside a line down from the person.
      made.stacked = family.children.map((child) => request.boxOfPerson(child.personId, child.duplicate));
      made.across = Math.max(made.across, Math.max(...made.stacked.map((box) => box.width)) + 4 * margin);
      return made;
    }
    made.kids = family.children.map(makeDown);
    made.groups = family.groups;
    made.hangs = family.hangs;
    return made;
  };
  const upRoot = request.up ? makeUp(request.up, 0) : null;
  // In the hourglasses the siblings stand apart from the descendants' tree, placed after it.
  const besides = request.down ? (request.siblings ?? []) : [];
  if (upRoot && request.siblings?.length && !request.down) {
    upRoot.members.push(...request.siblings);
    [upRoot.across, upRoot.depth] = memberSizes(upRoot.members, empty, spacing.box, vertical);
  }
  const downRoot = request.down ? makeDown(request.down) : null;
  // Only the horizontal hourglass offers to let columns overlap.
  const placement = !vertical && options.overlap === "columns" ? packTree : placeTree;
  if (upRoot) placement(upRoot, spacing);
  if (downRoot) placement(downRoot, spacing);
  const upNodes = upRoot ? treeNodes(upRoot) : [];
  const downNodes = downRoot ? treeNodes(downRoot) : [];
  // The primary person's box is drawn once, from the descendants' side when there is one.
  if (upRoot && downRoot) {
    const rootAcross = sizes(downRoot.members[0]!, vertical)[0];
    const shift = downRoot.centre - downRoot.across / 2 + rootAcross / 2 - upRoot.centre;
    for (const up of upNodes) up.centre += shift;
    upRoot.members = [];
  }
  const all = [...upNodes, ...downNodes];
  const depths = new Map<number, number>();
  const besideDepth = Math.max(0, ...besides.map((box) => sizes(box, vertical)[1]));
  const deepest = Math.max(besideDepth, ...all.map((entry) => entry.depth));
  for (const entry of all) depths.set(entry.row, vertical ? deepest : Math.max(depths.get(entry.row) ?? 0, entry.depth));
  if (besides.length > 0) depths.set(0, vertical ? deepest : Math.max(depths.get(0) ?? 0, besideDepth));
  for (const entry of downNodes) if (entry.stacked) depths.set(entry.row + 1, depths.get(entry.row + 1) ?? deepest);
  const positions = rowPositions(depths, spacing.generation);
  const start = (row: number) => positions.get(row)! - depths.get(row)! / 2;
  const place = (box: ChartBox, along: number, depthStart: number) => {
    if (vertical) [box.x, box.y] = [along, depthStart];
    else [box.x, box.y] = [depthStart, along];
  };
  const parts: TreeParts = { boxes: [], lines: [], texts: [] };
  const ordered = [...all].sort((a, b) => a.row - b.row || a.centre - b.centre);
  for (const entry of ordered) {
    let along = entry.centre - entry.across / 2;
    const gap = entry === upRoot && request.siblings?.length && !request.down ? spacing.box : spacing.spouse;
    for (const box of entry.members) {
      const shown = box ?? empty;
      if (box) {
        place(box, along, start(entry.row));
        parts.boxes.push(box);
      }
      along += sizes(shown, vertical)[0] + gap;
    }
  }
  if (downRoot) {
    let along = downRoot.centre - downRoot.across / 2;
    for (const box of [...besides].reverse()) {
      along -= spacing.box + sizes(box, vertical)[0];
      place(box, along, start(0));
      parts.boxes.push(box);
    }
  }
  // Edges: a box's side towards the row before (near) and after (far); in the horizontal
  // hourglass aligned at the top, at the level of the name's first line.
  const top = !vertical && options.alignNodes === "top";
  const near = (box: ChartBox, towardsSmallerRows: boolean): [number, number] => {
    if (vertical) return [box.x + box.width / 2, towardsSmallerRows ? box.y : box.y + box.height];
    const level = top && box.texts[0] ? box.texts[0].y - 0.35 * fonts.name.size : box.height / 2;
    return [towardsSmallerRows ? box.x : box.x + box.width, box.y + level];
  };
  const connect = (from: [number, number], middle: number, to: [number, number][]) => connectors(from, middle, to, vertical ? "center" : options.alignNodes, vertical);
  const rootBox = downRoot?.members[0] ?? upRoot?.members[0] ?? null;
  for (const entry of upNodes) {
    const child = entry === upRoot ? rootBox : entry.members[0];
    const parents = entry.kids.map((kid) => kid.members[0]).filter((box): box is ChartBox => Boolean(box));
    if (!child || parents.length === 0) continue;
    const middle = (start(entry.row) + start(entry.row - 1) + depths.get(entry.row - 1)!) / 2;
    // Siblings hang from the same middle line as the primary person.
    const siblings = entry !== upRoot ? [] : request.down ? besides : (entry.members.slice(1) as ChartBox[]);
    parts.lines.push(...connect(near(child, true), middle, [...parents.map((box) => near(box, false)), ...siblings.map((box) => near(box, true))]));
  }
  for (const entry of downNodes) {
    const members = entry.members as ChartBox[];
    if (entry.stacked) {
      const person = members[0];
      const lineX = person.x + 1.5 * margin;
      let top = start(entry.row + 1);
      for (const box of entry.stacked) {
        box.x = lineX + 1.5 * margin;
        box.y = top;
        top += box.height + spacing.box;
        parts.boxes.push(box);
        parts.lines.push({ points: [[lineX, box.y + box.height / 2], [box.x, box.y + box.height / 2]] });
      }
      const last = entry.stacked[entry.stacked.length - 1];
      parts.lines.push({ points: [[lineX, person.y + person.height], [lineX, last.y + last.height / 2]] });
    }
    for (let at = 1; at < members.length; at += 1) {
      const [left, right] = [members[at - 1], members[at]];
      parts.lines.push(
        vertical
          ? { points: [[left.x + left.width, right.y + Math.min(left.height, right.height) / 2], [right.x, right.y + Math.min(left.height, right.height) / 2]], style: "double" }
          : { points: [[right.x + Math.min(left.width, right.width) / 2, left.y + left.height], [right.x + Math.min(left.width, right.width) / 2, right.y]], style: "double" },
      );
    }
    const byParent = new Map<number, ChartBox[]>();
    entry.kids.forEach((kid, at) => {
      const hang = entry.hangs?.[at] ?? -1;
      byParent.set(hang, [...(byParent.get(hang) ?? []), kid.members[0]!]);
    });
    for (const [hang, kids] of byParent) {
      const parent = members[hang + 1];
      const middle = (start(entry.row) + depths.get(entry.row)! + start(entry.row + 1)) / 2;
      parts.lines.push(...connect(near(parent, false), middle, kids.map((box) => near(box, true))));
    }
  }
  if (request.labels) {
    const { above, below } = request.labels;
    for (const entry of upNodes) {
      const box = entry.members[0];
      if (!box || !entry.slot) continue;
      const label = above.get(entry.slot);
      if (label && entry.row === -(request.upDepth - 1)) {
        label.forEach((text, at) => parts.texts.push({ text, element: "label", x: box.x + box.width / 2, y: box.y - 2 - (label.length - 1 - at) * fonts.label.size * 1.18, anchor: "middle" }));
      }
      const under = below.get(entry.slot);
      if (under && entry.row === 0) parts.texts.push({ text: under, element: "label", x: box.x + box.width / 2, y: box.y + box.height + fonts.label.size * 1.2, anchor: "middle" });
    }
  }
  if (options.showGenerationLabels && vertical && parts.boxes.length > 0) {
    const left = Math.min(...parts.boxes.map((box) => box.x));
    for (const row of [...depths.keys()].filter((row) => row !== 0)) {
      const generation = Math.abs(request.labels ? generationOf(upNodes, row) : row);
      if (!ordered.some((entry) => entry.row === row && entry.members.some(Boolean))) continue;
      const text = generationLabel(generation, row < 0);
      parts.texts.push({ text, element: "label", x: left - spacing.box - text.length * fonts.label.size * 0.55, y: positions.get(row)! });
    }
  }
  return parts;
}

// The lines from one box to others across the middle line between their rows: an elbow, a
// straight line to each, or a curve to each through the middle line.
export function connectors(from: [number, number], middle: number, to: [number, number][], align: ChartOptions["alignNodes"], vertical: boolean): ChartLine[] {
  if (align === "straight") return to.map((end) => ({ points: [from, end] }));
  if (align !== "bezier") return elbow(from, middle, to, vertical);
  const point = (along: number, across: number): [number, number] => (vertical ? [along, across] : [across, along]);
  const [fromAlong] = vertical ? from : [from[1]];
  return to.map((end) => ({ points: [from, point(fromAlong, middle), point(vertical ? end[0] : end[1], middle), end], style: "curve" as const }));
}

// The generation above the primary person that a row of a book page shows.
function generationOf(nodes: Node[], row: number): number {
  return nodes.find((entry) => entry.row === row && entry.slot)?.slot?.generation ?? Math.abs(row);
}
