import { describe, expect, it } from "vitest";
import { descendants } from "../../testing/treeChartFixture";
import { BOX_HEIGHT, type ChartCell } from "./chartCells";
import { descendantChart } from "./descendantLayout";

const middleY = (cell: ChartCell) => (cell.shape.kind === "box" ? cell.shape.y + cell.shape.height / 2 : NaN);
const left = (cell: ChartCell) => (cell.shape.kind === "box" ? cell.shape.x : NaN);

// 1 has three children; 2 has two, one of whom (5) has a child; 3 none; 4 one (9).
const FAMILY = descendants([1, [[2, [[5, [[8, []]]], [6, []]]], [3, []], [4, [[9, []]]]]]);

describe("the descendant chart", () => {
  it("gives each line's last person the next row and each parent the middle of its children", () => {
    const chart = descendantChart(FAMILY, 4);
    const at = new Map(chart.cells.map((cell) => [cell.personId, cell]));
    const rows = [8, 6, 3, 9].map((id) => middleY(at.get(id)!));
    expect(rows).toEqual([0, 1, 2, 3].map((row) => 16 + row * (BOX_HEIGHT + 12) + BOX_HEIGHT / 2));
    expect(middleY(at.get(5)!)).toBe(middleY(at.get(8)!));
    expect(middleY(at.get(2)!)).toBe((middleY(at.get(5)!) + middleY(at.get(6)!)) / 2);
    expect(middleY(at.get(1)!)).toBe((middleY(at.get(2)!) + middleY(at.get(4)!)) / 2);
    expect([1, 2, 5, 8].map((id) => at.get(id)!.generation)).toEqual([0, 1, 2, 3]);
    expect(new Set([2, 3, 4].map((id) => left(at.get(id)!))).size).toBe(1);
    expect(chart.links).toHaveLength(chart.cells.length - 1);
    expect(chart.height).toBe(2 * 16 + 4 * (BOX_HEIGHT + 12) - 12);
  });

  it("stops at the generations asked, keeps a person met twice in both places, and reads row by row", () => {
    const twice = descendants([1, [[2, [[7, []]]], [3, [[7, []]]]]]);
    expect(descendantChart(twice, 3).cells.map((cell) => [cell.personId, cell.key])).toEqual([
      [2, "0.0"],
      [7, "0.0.0"],
      [1, "0"],
      [3, "0.1"],
      [7, "0.1.0"],
    ]);
    const short = descendantChart(FAMILY, 2);
    expect(short.cells.map((cell) => cell.personId)).toEqual([2, 1, 3, 4]);
    expect(short.width).toBe(2 * 16 + 2 * (180 + 36) - 36);
  });
});
