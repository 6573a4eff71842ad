// Which box an arrow key moves the focus to on a tree chart, worked out from where the boxes
// stand. The box charts stand in columns: Left and Right go to a box level with this one when
// it is about as near as the nearest column that way (a spouse beside the person in the
// family view), else to that nearest column, there the box nearest in height (the first in
// reading order on a tie); Up and Down move within the column only, as a box of another
// generation that happens to stand a little higher is not the one above. The fan's pieces
// have no columns: the key goes to the nearest piece that way, straight ahead counting most.
import type { CellShape, ChartCell } from "./chartCells";

export type ChartMove = "ArrowLeft" | "ArrowRight" | "ArrowUp" | "ArrowDown";

const DIRECTIONS: Record<ChartMove, readonly [number, number]> = {
  ArrowLeft: [-1, 0],
  ArrowRight: [1, 0],
  ArrowUp: [0, -1],
  ArrowDown: [0, 1],
};

export const isChartMove = (key: string): key is ChartMove => key in DIRECTIONS;

function centre(shape: CellShape): { x: number; y: number } {
  if (shape.kind === "box") return { x: shape.x + shape.width / 2, y: shape.y + shape.height / 2 };
  if (shape.kind === "circle") return { x: shape.cx, y: shape.cy };
  const middle = (((shape.start + shape.end) / 2) * Math.PI) / 180;
  const radius = (shape.inner + shape.outer) / 2;
  return { x: shape.cx + radius * Math.sin(middle), y: shape.cy - radius * Math.cos(middle) };
}

interface Candidate {
  cell: ChartCell;
  // How far the cell lies the key's way, and how far off to the side.
  along: number;
  across: number;
}

// The first of the candidates with the least score: cells come in reading order, which breaks
// ties (within rounding: the two halves of a fan are mirror images).
function least(candidates: Candidate[], score: (candidate: Candidate) => number): ChartCell | null {
  let best: Candidate | null = null;
  for (const candidate of candidates) if (!best || score(candidate) < score(best) - 0.01) best = candidate;
  return best?.cell ?? null;
}

function boxTowards(ahead: Candidate[], from: Extract<CellShape, { kind: "box" }>, vertical: boolean): ChartCell | null {
  if (vertical) return least(ahead.filter((candidate) => candidate.across < from.width), (candidate) => candidate.along);
  const nearest = Math.min(...ahead.map((candidate) => candidate.along));
  // The family view's parents stand half a column off the person and the spouse beside them.
  const level = ahead.filter((candidate) => candidate.across < from.height && candidate.along < nearest + from.width);
  if (level.length > 0) return least(level, (candidate) => candidate.along);
  return least(
    ahead.filter((candidate) => candidate.along < nearest + from.width / 2),
    (candidate) => candidate.across,
  );
}

export function cellTowards(cells: readonly ChartCell[], from: ChartCell, move: ChartMove): ChartCell | null {
  const [dx, dy] = DIRECTIONS[move];
  const origin = centre(from.shape);
  const ahead: Candidate[] = [];
  for (const cell of cells) {
    const point = centre(cell.shape);
    const [x, y] = [point.x - origin.x, point.y - origin.y];
    const along = x * dx + y * dy;
    if (cell !== from && along > 0.5) ahead.push({ cell, along, across: Math.abs(x * dy + y * dx) });
  }
  if (ahead.length === 0) return null;
  if (from.shape.kind === "box") return boxTowards(ahead, from.shape, dy !== 0);
  return least(ahead, (candidate) => candidate.along + 2 * candidate.across);
}
