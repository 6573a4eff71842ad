// The descendant chart from `descendant_tree`'s reply: each generation a column, left to right;
// the last person of each line takes the next free row, and a parent stands level with the
// middle of their children.
import type { DescendantNode } from "../../backend/records";
import { BOX_HEIGHT, BOX_WIDTH, boxCell, elbow, GAP_X, GAP_Y, inReadingOrder, MARGIN, type ChartCell, type TreeChart } from "./chartCells";

const ROW = BOX_HEIGHT + GAP_Y;
const COLUMN = BOX_WIDTH + GAP_X;

// `generations` counts the person's own: 2 is the person and the children.
export function descendantChart(root: DescendantNode, generations: number): TreeChart {
  const cells: ChartCell[] = [];
  const links: string[] = [];
  let rows = 0;
  let deepest = 0;
  const place = (node: DescendantNode, generation: number, key: string): number => {
    deepest = Math.max(deepest, generation);
    const x = MARGIN + generation * COLUMN;
    const children = generation + 1 < generations ? node.children : [];
    let middle: number;
    if (children.length === 0) {
      middle = MARGIN + rows * ROW + BOX_HEIGHT / 2;
      rows += 1;
    } else {
      const middles = children.map((child, index) => place(child, generation + 1, `${key}.${index}`));
      middle = (middles[0] + middles[middles.length - 1]) / 2;
      for (const childMiddle of middles) links.push(elbow(x + BOX_WIDTH, middle, x + COLUMN, childMiddle));
    }
    cells.push(boxCell(node.person, { key, generation, root: generation === 0, x, y: middle - BOX_HEIGHT / 2 }));
    return middle;
  };
  place(root, 0, "0");
  return { width: 2 * MARGIN + (deepest + 1) * COLUMN - GAP_X, height: 2 * MARGIN + rows * ROW - GAP_Y, cells: inReadingOrder(cells), links };
}
