import { describe, expect, it } from "vitest";
import { ancestors, descendants, summary } from "../../testing/treeChartFixture";
import type { TreeChart } from "./chartCells";
import { cellTowards, type ChartMove } from "./chartKeys";
import { descendantChart } from "./descendantLayout";
import { fanChart } from "./fanLayout";
import { familyChart, pedigreeChart } from "./pedigreeLayout";

// From the person with the first id, the key leads to the one with the second (null: nowhere).
type Move = [number, ChartMove, number | null];

function movesOn(chart: TreeChart, moves: Move[]) {
  const of = (id: number) => chart.cells.find((cell) => cell.personId === id)!;
  return moves.map(([from, move]) => [from, move, cellTowards(chart.cells, of(from), move)?.personId ?? null]);
}

describe("arrow keys on a chart", () => {
  it.each<[string, TreeChart, Move[]]>([
    [
      "a pedigree of six generations: across to the next generation, up and down within one",
      pedigreeChart(ancestors(5), 6),
      [
        [1, "ArrowRight", 2],
        [1, "ArrowLeft", null],
        [1, "ArrowUp", null],
        [2, "ArrowLeft", 1],
        [3, "ArrowLeft", 1],
        [2, "ArrowRight", 4],
        [3, "ArrowRight", 6],
        [2, "ArrowDown", 3],
        [3, "ArrowUp", 2],
        [3, "ArrowDown", null],
        [5, "ArrowDown", 6],
        [12, "ArrowLeft", 6],
        [32, "ArrowRight", null],
        [47, "ArrowDown", 48],
      ],
    ],
    [
      "a pedigree with a gap: a missing father leaves the mother",
      pedigreeChart(ancestors(2, new Set([2])), 3),
      [
        [1, "ArrowRight", 3],
        [3, "ArrowUp", null],
        [6, "ArrowUp", null],
        [6, "ArrowLeft", 3],
      ],
    ],
    [
      "the family view: the parents above, the spouses beside",
      familyChart({ ...ancestors(1), spouses: [summary(9), summary(10)] }),
      [
        [1, "ArrowUp", 2],
        [1, "ArrowRight", 9],
        [9, "ArrowRight", 10],
        [10, "ArrowLeft", 9],
        [2, "ArrowRight", 3],
        [2, "ArrowDown", 1],
        [3, "ArrowDown", 1],
        [1, "ArrowDown", null],
      ],
    ],
    [
      "descendants: children across, brothers and sisters down",
      descendantChart(descendants([1, [[2, [[4, []]]], [3, []]]]), 3),
      [
        [1, "ArrowRight", 2],
        [2, "ArrowDown", 3],
        [4, "ArrowLeft", 2],
        [3, "ArrowUp", 2],
      ],
    ],
    [
      "a fan: round the ring, out to the parents and back in",
      fanChart(ancestors(2), 3),
      [
        [1, "ArrowUp", 2],
        [2, "ArrowRight", 3],
        [3, "ArrowLeft", 2],
        [2, "ArrowDown", 1],
        [1, "ArrowDown", null],
      ],
    ],
  ])("%s", (_, chart, moves) => {
    expect(movesOn(chart, moves)).toEqual(moves);
  });
});
