import { describe, expect, it } from "vitest";
import { ancestors } from "../../testing/treeChartFixture";
import type { ChartCell } from "./chartCells";
import { CENTRE_RADIUS, fanChart, RING } from "./fanLayout";

const wedge = (cell: ChartCell) => {
  if (cell.shape.kind !== "wedge") throw new Error(`${cell.key} is no wedge`);
  return cell.shape;
};

describe("the fan chart", () => {
  it.each([2, 4, 6])("of %i generations splits a 240° arc in halves ring by ring, the father's side on the left", (generations) => {
    const chart = fanChart(ancestors(generations - 1), generations);
    expect(chart.cells).toHaveLength(2 ** generations - 1);
    const [root, ...rings] = chart.cells;
    expect(root.shape).toMatchObject({ kind: "circle", r: CENTRE_RADIUS - 3 });
    for (const cell of rings) {
      const { start, end, inner, outer } = wedge(cell);
      const generation = Math.floor(Math.log2(cell.personId));
      const band = cell.personId - 2 ** generation;
      expect(cell.generation).toBe(generation);
      expect(start).toBeCloseTo(-120 + (band * 240) / 2 ** generation, 9);
      expect(end - start).toBeCloseTo(240 / 2 ** generation, 9);
      expect([inner, outer]).toEqual([CENTRE_RADIUS + (generation - 1) * RING, CENTRE_RADIUS + generation * RING]);
      // No name stands on its head.
      expect(Math.abs(cell.text.rotate)).toBeLessThanOrEqual(90);
    }
    const outer = CENTRE_RADIUS + (generations - 1) * RING;
    expect(chart.width).toBe(2 * (16 + outer));
    expect(chart.height).toBeCloseTo(16 + outer * 1.5 + 16, 6);
  });

  it("reads from the centre out, each ring from the left, and leaves a missing ancestor's piece empty", () => {
    const chart = fanChart(ancestors(2, new Set([3])), 3);
    expect(chart.cells.map((cell) => cell.personId)).toEqual([1, 2, 4, 5]);
    expect(wedge(chart.cells[1]).end).toBeCloseTo(0, 9);
    expect([wedge(chart.cells[2]).start, wedge(chart.cells[3]).end]).toEqual([-120, 0]);
  });

  it("writes a wide piece's name along its ring and a narrow piece's across it", () => {
    const chart = fanChart(ancestors(5), 6);
    const turned = (id: number) => chart.cells.find((cell) => cell.personId === id)!.text.rotate;
    // The parents' pieces lie a sixth of a turn either side of the top: along, turned as much.
    expect([turned(2), turned(3)].map((angle) => Math.round(angle))).toEqual([-60, 60]);
    // The outermost ring's first piece starts at the arc's left end: across, reading inwards.
    const first = wedge(chart.cells.find((cell) => cell.personId === 32)!);
    expect(turned(32)).toBeCloseTo((first.start + first.end) / 2 + 90, 9);
    for (const cell of chart.cells.slice(1)) expect(cell.text.name.length).toBeGreaterThan(0);
  });
});
