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
