import { describe, expect, it } from "vitest";
import { ancestry, built, chartOf } from "../../../testing/chartFixture";
import type { ChartBox } from "../chartModel";

const centreX = (box: ChartBox) => box.x + box.width / 2;
const centreY = (box: ChartBox) => box.y + box.height / 2;

describe("the bow tie", () => {
  it("spreads the father's ancestors to the left and the mother's to the right, the generation spacing from the middle", () => {
    const chart = built(chartOf(ancestry(3), "bowtie", { generations: 3 }));
    const sheet = chart.layout.sheets[0];
    const box = (id: number) => sheet.boxes.find((entry) => entry.personId === id)!;
    const root = box(1);
    const spacing = 1.1 * 7;
    expect(box(2).x + box(2).width).toBeCloseTo(root.x - spacing, 6);
    expect(box(3).x).toBeCloseTo(root.x + root.width + spacing, 6);
    const line = root.y + 0.2 * root.height;
    expect(centreY(box(2))).toBeCloseTo(line, 6);
    expect(centreY(box(3))).toBeCloseTo(line, 6);
    for (const id of [4, 5, 8, 9, 10, 11]) expect(box(id).x + box(id).width).toBeLessThan(box(2).x);
    for (const id of [6, 7, 12, 13, 14, 15]) expect(box(id).x).toBeGreaterThan(box(3).x + box(3).width);
    // Generations count the primary person's: three rows across, father and mother one of them.
    expect(sheet.boxes).toHaveLength(15);
  });
});

describe("the family tree", () => {
  it("sets the ancestors on arcs from 170 to 10 degrees, each in the middle of its share", () => {
    const sheet = built(chartOf(ancestry(3), "familyTree", { generations: 3 })).layout.sheets[0];
    const box = (id: number) => sheet.boxes.find((entry) => entry.personId === id)!;
    const height = Math.max(...sheet.boxes.map((entry) => entry.height));
    const [cx, cy] = [centreX(box(1)), centreY(box(1)) - 1.1 * height];
    const polar = (id: number) => {
      const [dx, dy] = [centreX(box(id)) - cx, cy - centreY(box(id))];
      return { angle: (Math.atan2(dy, dx) * 180) / Math.PI, radius: Math.hypot(dx, dy) };
    };
    expect(polar(2).angle).toBeCloseTo(130, 6);
    expect(polar(3).angle).toBeCloseTo(50, 6);
    expect(polar(8).angle).toBeCloseTo(170 - 10, 6);
    expect(polar(15).angle).toBeCloseTo(10 + 10, 6);
    const radii = [2, 4, 8].map((id) => polar(id).radius);
    expect(radii[1]).toBeGreaterThan(radii[0] + height);
    expect(radii[2]).toBeGreaterThan(radii[1] + height);
    for (let id = 8; id < 15; id += 1) expect(polar(id).angle).toBeGreaterThan(polar(id + 1).angle);
  });
});
