import { describe, expect, it } from "vitest";
import { BORDER_COLOUR, borderBox, borderShapes, decorationNodes, fittedBox } from "./decoration";

const LETTER = { width: 612, height: 792 };

describe("page decoration", () => {
  it.each([
    [{ x: 72, y: 72 }, 36],
    [{ x: 18, y: 90 }, 10],
    [{ x: 144, y: 36 }, 18],
  ])("insets the border by half the smaller margin, at least 10 points (%j)", (margins, inset) => {
    expect(borderBox(LETTER, margins)).toEqual({ x: inset, y: inset, width: 612 - 2 * inset, height: 792 - 2 * inset });
  });

  it("draws a single rule, a double rule 4 points inside, or L-shaped corners 8 % of the shorter side", () => {
    const box = borderBox(LETTER, { x: 72, y: 72 });
    expect(borderShapes("none", box)).toEqual([]);
    expect(borderShapes("single", box)).toEqual([{ type: "rect", x: 36, y: 36, w: 540, h: 720, lineWidth: 1, lineColor: BORDER_COLOUR }]);
    const [outer, inner] = borderShapes("double", box);
    expect([outer!.lineWidth, inner!.lineWidth, inner!.x, inner!.w]).toEqual([1.5, 0.5, 40, 532]);
    const corners = borderShapes("corners", box) as { points: { x: number; y: number }[]; lineWidth: number }[];
    expect(corners).toHaveLength(8);
    expect(corners[0]).toMatchObject({ lineWidth: 1.5, points: [{ x: 36 + 0.08 * 540, y: 36 }, { x: 36, y: 36 }, { x: 36, y: 36 + 0.08 * 540 }] });
    expect(corners[3]!.points[1]).toEqual({ x: 576, y: 756 });
    expect(corners[4]).toMatchObject({ lineWidth: 0.5, points: [{}, { x: 40, y: 40 }, {}] });
  });

  it("fits the background picture inside the box, centred, at its strength", () => {
    const box = { x: 10, y: 10, width: 200, height: 400 };
    expect(fittedBox(box, { width: 1000, height: 500 })).toEqual({ x: 10, y: 160, width: 200, height: 100 });
    const nodes = decorationNodes("none", box, { image: "bg", width: 100, height: 400, opacity: 0.2 });
    expect(nodes).toEqual([{ image: "bg", width: 100, height: 400, opacity: 0.2, absolutePosition: { x: 60, y: 10 } }]);
    expect(decorationNodes("none", box, null)).toBeNull();
  });
});
