// The fan chart from `ancestor_tree`'s reply: the person in a circle, each generation of
// ancestors a ring around it over the same 240° arc, open at the bottom. Every ancestor has a
// fixed piece of their ring as an ahnentafel numbers them, the father's line on the left, so a
// missing ancestor leaves a gap. Names run along a piece that is wider than deep and across
// (outwards on the right, inwards on the left, so that none is upside down) one that is not.
import type { AncestorNode, PersonSummary } from "../../backend/records";
import { chartName, fitText, MARGIN, sexOf, type ChartCell, type TreeChart } from "./chartCells";
import { parentBand } from "./pedigreeLayout";

export const FAN_ARC = 240;
export const CENTRE_RADIUS = 64;
export const RING = 92;
const PADDING = 6;

const radians = (degrees: number) => (degrees * Math.PI) / 180;

// The angle of a ring's piece: where it starts and ends.
export function pieceAngles(generation: number, band: number): [number, number] {
  const size = FAN_ARC / 2 ** generation;
  const start = -FAN_ARC / 2 + band * size;
  return [start, start + size];
}

// Text turned to lie along the ring (or across it), never upside down.
function turn(middle: number, along: boolean): number {
  if (along) return Math.abs(middle) > 90 ? middle - Math.sign(middle) * 180 : middle;
  return middle >= 0 ? middle - 90 : middle + 90;
}

function ringCell(person: PersonSummary, generation: number, band: number, cx: number, cy: number): ChartCell {
  const inner = CENTRE_RADIUS + (generation - 1) * RING;
  const outer = inner + RING;
  const [start, end] = pieceAngles(generation, band);
  const middle = (start + end) / 2;
  const radius = (inner + outer) / 2;
  // The chord across the piece where the text's inner edge comes.
  const across = 2 * (radius - RING / 4) * Math.sin(radians(end - start) / 2);
  const along = across >= RING;
  const text = along ? fitText(person, across - 2 * PADDING, RING - 2 * PADDING) : fitText(person, RING - 2 * PADDING, across - PADDING);
  return {
    key: `${generation}:${band}`,
    personId: person.id,
    name: chartName(person),
    sex: sexOf(person),
    generation,
    root: false,
    shape: { kind: "wedge", cx, cy, inner, outer, start, end },
    text: { ...text, x: cx + radius * Math.sin(radians(middle)), y: cy - radius * Math.cos(radians(middle)), rotate: turn(middle, along) },
  };
}

// `generations` counts the person's own: 2 is the person and one ring of parents.
export function fanChart(root: AncestorNode, generations: number): TreeChart {
  const radius = CENTRE_RADIUS + (generations - 1) * RING;
  const cx = MARGIN + radius;
  const cy = MARGIN + radius;
  const rings: ChartCell[][] = Array.from({ length: generations }, () => []);
  const centre = fitText(root.person, 2 * CENTRE_RADIUS * 0.8, 2 * CENTRE_RADIUS * 0.7);
  rings[0].push({
    key: "0:0",
    personId: root.person.id,
    name: chartName(root.person),
    sex: sexOf(root.person),
    generation: 0,
    root: true,
    // A little inside the first ring, so that the first ring leaves the person's border whole.
    shape: { kind: "circle", cx, cy, r: CENTRE_RADIUS - 3 },
    text: { ...centre, x: cx, y: cy, rotate: 0 },
  });
  const place = (node: AncestorNode, generation: number, band: number) => {
    if (generation + 1 >= generations) return;
    node.parents.forEach((parent, position) => {
      const parentBandIndex = parentBand(band, parent, position);
      rings[generation + 1].push(ringCell(parent.person, generation + 1, parentBandIndex, cx, cy));
      place(parent, generation + 1, parentBandIndex);
    });
  };
  place(root, 0, 0);
  // The lowest point of the arc: its ends, a sixth of a turn below the centre's level.
  const bottom = cy + radius * Math.cos(radians(180 - FAN_ARC / 2));
  const byBand = (a: ChartCell, b: ChartCell) => (a.shape.kind === "wedge" && b.shape.kind === "wedge" ? a.shape.start - b.shape.start : 0);
  const cells = rings.flatMap((ring) => ring.sort(byBand));
  return { width: 2 * (MARGIN + radius), height: Math.max(bottom, cy + CENTRE_RADIUS) + MARGIN, cells, links: [] };
}
