import { describe, expect, it } from "vitest";
import { built, chartOf } from "../../../testing/chartFixture";
import { reportData } from "../../../testing/reportFixture";
import type { ChartBox } from "../chartModel";

// Grandparents 1 and 2 with children 3 and 4; 3 with 5 has 7 and 9; 4 with 6 has 8; 10 and 11
// are a childless couple of their own.
const family = reportData(
  [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11].map((id) => ({ id, given: `P${id}`, sex: id % 2 === 0 ? "F" : "M" })),
  [
    { id: 100, partners: [1, 2], children: [3, 4] },
    { id: 101, partners: [3, 5], children: [7, 9] },
    { id: 102, partners: [6, 4], children: [8] },
    { id: 103, partners: [11, 10] },
  ],
);
const centre = (box: ChartBox) => box.x + box.width / 2;

describe("the extended family chart", () => {
  it("draws everyone connected once, couples side by side, each couple over its children", () => {
    const sheet = built(chartOf(family, "extendedFamily", { generations: 2, descendantGenerations: 1 }, 7)).layout.sheets[0];
    const box = (id: number) => sheet.boxes.find((entry) => entry.personId === id)!;
    expect(sheet.boxes.map((entry) => entry.personId).sort((a, b) => a! - b!)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9]);
    for (const a of sheet.boxes) for (const b of sheet.boxes) if (a !== b) expect(a.x < b.x + b.width && b.x < a.x + a.width && a.y === b.y).toBe(false);
    expect(box(1).y).toBe(box(2).y);
    expect(box(3).y).toBeGreaterThan(box(1).y);
    expect(box(7).y).toBeGreaterThan(box(3).y);
    expect(box(7).y).toBe(box(8).y);
    // Each couple over its children's families: 1 and 2 over 3 with 5 and 4 with 6.
    const couple = (a: number, b: number) => (box(a).x + box(b).x + box(b).width) / 2;
    expect(couple(1, 2)).toBeCloseTo((couple(3, 5) + couple(4, 6)) / 2, 6);
    expect(couple(3, 5)).toBeCloseTo((centre(box(7)) + centre(box(9))) / 2, 6);
    expect(box(5).x).toBeGreaterThan(box(3).x + box(3).width);
  });

  it("adds the people not connected as families below with Include all individuals", () => {
    const sheet = built(chartOf(family, "extendedFamily", { generations: 2, descendantGenerations: 1, includeAllIndividuals: true }, 7)).layout.sheets[0];
    const box = (id: number) => sheet.boxes.find((entry) => entry.personId === id)!;
    // Not connected through parents or children, the two are families of their own.
    const lowest = Math.max(...[1, 2, 3, 4, 5, 6, 7, 8, 9].map((id) => box(id).y));
    expect(box(10).y).toBeGreaterThan(lowest);
    expect(box(11).y).toBeGreaterThan(box(10).y);
  });
});
