// Simple placement of a tree of boxes along its rows: bottom-up, each node is as wide as the
// larger of its own size and its children's span; top-down, each node is centred on its width
// and its children laid out left to right under it. Then rows are set apart by depth.
import type { ChartLine } from "../chartModel";

export interface TreeNode {
  row: number;
  // Size along the row and across it.
  across: number;
  depth: number;
  kids: TreeNode[];
  // The family group of each kid: neighbours of one group sit the box gap apart, of different
  // groups the family gap.
  groups?: number[];
  centre: number;
  width: number;
  span: number;
}

export interface Gaps {
  box: number;
  family: number;
}

function gapBefore(node: TreeNode, at: number, gaps: Gaps): number {
  if (at === 0) return 0;
  return node.groups && node.groups[at] !== node.groups[at - 1] ? gaps.family : gaps.box;
}

// Depth-first without recursion, so that a deep tree cannot exhaust the stack.
function postOrder(root: TreeNode): TreeNode[] {
  const order: TreeNode[] = [];
  const stack = [root];
  while (stack.length > 0) {
    const node = stack.pop()!;
    order.push(node);
    stack.push(...node.kids);
  }
  return order.reverse();
}

export function placeTree(root: TreeNode, gaps: Gaps): void {
  const order = postOrder(root);
  for (const node of order) {
    node.span = node.kids.reduce((sum, kid, at) => sum + kid.width + gapBefore(node, at, gaps), 0);
    node.width = Math.max(node.across, node.span);
  }
  root.centre = root.width / 2;
  for (const node of order.reverse()) {
    let left = node.centre - node.span / 2;
    node.kids.forEach((kid, at) => {
      left += gapBefore(node, at, gaps);
      kid.centre = left + kid.width / 2;
      left += kid.width;
    });
  }
}

// Per row, the leftmost and rightmost extent of a packed subtree.
export type Contour = Map<number, [number, number]>;

export function mergeContour(into: Contour, from: Contour, shift: number): void {
  for (const [row, [left, right]] of from) {
    const before = into.get(row);
    into.set(row, before ? [Math.min(before[0], left + shift), Math.max(before[1], right + shift)] : [left + shift, right + shift]);
  }
}

// How far right a contour must go to clear another on every row they share, the gap apart.
export function clearance(placed: Contour, next: Contour, gap: number): number {
  let offset = -Infinity;
  for (const [row, [left]] of next) {
    const there = placed.get(row);
    if (there) offset = Math.max(offset, there[1] + gap - left);
  }
  return offset;
}

export interface Packable {
  row: number;
  across: number;
  // Set relative to the parent's centre.
  centre: number;
}

// Overlap packing: each child after the first as close to those before it as the rows they
// share allow, the gap between them; the node centred between its first and last child. Gives
// the node's contour with the node at 0.
export function packRows<T extends Packable>(node: T, kidsOf: (node: T) => readonly T[], gapBefore: (node: T, at: number) => number): Contour {
  const kids = kidsOf(node);
  const offsets: number[] = [];
  const joined: Contour = new Map();
  kids.forEach((kid, at) => {
    const contour = packRows(kid, kidsOf, gapBefore);
    const offset = at === 0 ? 0 : clearance(joined, contour, gapBefore(node, at));
    offsets.push(offset === -Infinity ? offsets[at - 1] : offset);
    mergeContour(joined, contour, offsets[at]);
  });
  const middle = offsets.length > 0 ? (offsets[0] + offsets[offsets.length - 1]) / 2 : 0;
  kids.forEach((kid, at) => (kid.centre = offsets[at] - middle));
  const own: Contour = new Map([[node.row, [-node.across / 2, node.across / 2]]]);
  mergeContour(own, joined, -middle);
  return own;
}

// Overlap packing of a tree of nodes, each centre then made absolute.
export function packTree(root: TreeNode, gaps: Gaps): void {
  packRows(root, (node) => node.kids, (node, at) => gapBefore(node, at, gaps));
  root.centre = 0;
  for (const node of postOrder(root).reverse()) for (const kid of node.kids) kid.centre += node.centre;
}

export function treeNodes<T extends TreeNode>(root: T): T[] {
  return postOrder(root) as T[];
}

// Row positions (the centre line of each row) from the rows' depths: row 0 at 0, each further
// row half the previous depth, the generation spacing and half its own depth on.
export function rowPositions(depths: Map<number, number>, spacing: number): Map<number, number> {
  const rows = [...depths.keys()].sort((a, b) => a - b);
  const positions = new Map<number, number>([[0, 0]]);
  const up = rows.filter((row) => row < 0).reverse();
  const down = rows.filter((row) => row > 0);
  for (const [list, sign] of [[up, -1], [down, 1]] as const) {
    let previous = 0;
    for (const row of list) {
      const position = positions.get(previous)! + sign * ((depths.get(previous) ?? 0) / 2 + spacing + (depths.get(row) ?? 0) / 2);
      positions.set(row, position);
      previous = row;
    }
  }
  return positions;
}

// An elbow from one edge to the middle line, a bar across, and on to each of the other edges.
export function elbow(from: [number, number], middle: number, to: [number, number][], vertical: boolean): ChartLine[] {
  const point = (along: number, across: number): [number, number] => (vertical ? [along, across] : [across, along]);
  const [fromAlong, fromAcross] = vertical ? from : [from[1], from[0]];
  const ends = to.map(([x, y]) => (vertical ? [x, y] : [y, x]));
  const alongs = [fromAlong, ...ends.map(([along]) => along)];
  const lines: ChartLine[] = [{ points: [point(fromAlong, fromAcross), point(fromAlong, middle)] }];
  if (Math.max(...alongs) > Math.min(...alongs)) lines.push({ points: [point(Math.min(...alongs), middle), point(Math.max(...alongs), middle)] });
  for (const [along, across] of ends) lines.push({ points: [point(along, middle), point(along, across)] });
  return lines;
}
