// The pedigree and the family chart from `ancestor_tree`'s reply. The pedigree gives each
// generation a column, left to right, and each ancestor a fixed band of its column as an
// ahnentafel numbers them (the father of band i is band 2i of the next column, the mother 2i + 1),
// so that a missing ancestor leaves a gap instead of moving the others. The family chart puts the
// person's parents above the person and the spouses beside.
import type { AncestorNode } from "../../backend/records";
import { BOX_HEIGHT, BOX_WIDTH, boxCell, elbow, GAP_X, GAP_Y, inReadingOrder, MARGIN, type ChartCell, type TreeChart } from "./chartCells";

const ROW = BOX_HEIGHT + GAP_Y;
const COLUMN = BOX_WIDTH + GAP_X;

// The band a parent takes in the next generation: the slot names it, else its place in the list.
export function parentBand(band: number, parent: AncestorNode, position: number): number {
  const second = parent.slot === "mother" || (parent.slot !== "father" && position === 1);
  return 2 * band + (second ? 1 : 0);
}

// `generations` counts the person's own: 2 is the person and the parents.
export function pedigreeChart(root: AncestorNode, generations: number): TreeChart {
  const bands = 2 ** (generations - 1);
  const cells: ChartCell[] = [];
  const links: string[] = [];
  const place = (node: AncestorNode, generation: number, band: number): number => {
    const x = MARGIN + generation * COLUMN;
    const middle = MARGIN + (band + 0.5) * (bands / 2 ** generation) * ROW - GAP_Y / 2;
    cells.push(boxCell(node.person, { key: `${generation}:${band}`, generation, root: generation === 0, x, y: middle - BOX_HEIGHT / 2 }));
    if (generation + 1 < generations) {
      node.parents.forEach((parent, position) => {
        const parentMiddle = place(parent, generation + 1, parentBand(band, parent, position));
        links.push(elbow(x + BOX_WIDTH, middle, x + COLUMN, parentMiddle));
      });
    }
    return middle;
  };
  place(root, 0, 0);
  return { width: 2 * MARGIN + generations * COLUMN - GAP_X, height: 2 * MARGIN + bands * ROW - GAP_Y, cells: inReadingOrder(cells), links };
}

// The person with the parents of the preferred set above, joined to them by one line, and every
// spouse to the right, each joined to the person by a line under the boxes.
export function familyChart(root: AncestorNode): TreeChart {
  const top = MARGIN;
  const below = MARGIN + (root.parents.length > 0 ? ROW + GAP_Y * 2 : 0);
  const personX = MARGIN + COLUMN / 2;
  const cells: ChartCell[] = [];
  const links: string[] = [];
  const middle = personX + BOX_WIDTH / 2;
  const bus = (top + BOX_HEIGHT + below) / 2;
  root.parents.forEach((parent, position) => {
    const x = MARGIN + parentBand(0, parent, position) * COLUMN;
    cells.push(boxCell(parent.person, { key: `1:${position}`, generation: 1, root: false, x, y: top }));
    links.push(`M${x + BOX_WIDTH / 2} ${top + BOX_HEIGHT}V${bus}H${middle}`);
  });
  if (root.parents.length > 0) links.push(`M${middle} ${bus}V${below}`);
  cells.push(boxCell(root.person, { key: "0:0", generation: 0, root: true, x: personX, y: below }));
  const under = below + BOX_HEIGHT + GAP_Y;
  root.spouses.forEach((spouse, index) => {
    const x = personX + (index + 1) * COLUMN;
    cells.push(boxCell(spouse, { key: `spouse:${index}`, generation: 0, root: false, x, y: below }));
    links.push(`M${middle} ${below + BOX_HEIGHT}V${under}H${x + BOX_WIDTH / 2}V${below + BOX_HEIGHT}`);
  });
  const columns = Math.max(2, root.spouses.length + 1.5);
  return { width: 2 * MARGIN + columns * COLUMN - GAP_X, height: under + MARGIN, cells: inReadingOrder(cells), links };
}
