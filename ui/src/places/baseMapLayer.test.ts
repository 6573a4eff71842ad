// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import * as L from "leaflet";
import { fixtureAsset } from "../testing/mapFixture";
import { projectBaseMap, traceAreas, traceLines, type PathSink, type Placement } from "./baseMapLayer";
import { decodeBaseMap } from "./offlineBaseMap";

// Zoom-0 pixels as they are: a square of 10 × 10 pixels at (100, 100), say.
function shape(points: number[]) {
  const xs = points.filter((_, i) => i % 2 === 0);
  const ys = points.filter((_, i) => i % 2 === 1);
  return { points: Float64Array.from(points), minX: Math.min(...xs), minY: Math.min(...ys), maxX: Math.max(...xs), maxY: Math.max(...ys) };
}

const area: Placement = { scale: 1, originX: 0, originY: 0, minX: 0, minY: 0, maxX: 200, maxY: 200 };
// What is traced, written as an SVG path's text.
function traced(draw: (sink: PathSink) => unknown): string {
  let text = "";
  draw({ moveTo: (x, y) => void (text += `M${x} ${y}`), lineTo: (x, y) => void (text += `L${x} ${y}`), closePath: () => void (text += "z") });
  return text;
}
const areaPath = (shapes: Parameters<typeof traceAreas>[1], at: Placement) => traced((sink) => traceAreas(L, shapes, at, sink));
const linePath = (shapes: Parameters<typeof traceLines>[1], at: Placement) => traced((sink) => traceLines(L, shapes, at, sink));
const numbers = (path: string) => path.match(/-?\d+(\.\d+)?/g)!.map(Number);

describe("drawing the base map", () => {
  it.each([
    ["inside", [100, 100, 110, 100, 110, 110, 100, 110], area, "M100 100L110 100L110 110L100 110z"],
    ["outside", [300, 300, 310, 300, 310, 310], area, ""],
    ["scaled and moved", [10, 10, 20, 10, 20, 20], { ...area, scale: 4, originX: 30, originY: 30 }, "M10 10L50 10L50 50z"],
    // Points within a pixel of the one before are not drawn.
    ["dense", [100, 100, 100.2, 100.1, 110, 100, 110, 110], area, "M100 100L110 100L110 110z"],
  ])("an outline %s", (_, points, at, expected) => {
    expect(areaPath([shape(points)], at)).toBe(expected);
  });

  it("cuts an outline that reaches far beyond the drawn area to its edges", () => {
    const path = areaPath([shape([100, 100, 90_000, 100, 90_000, 90_000, 100, 90_000])], area);
    expect(Math.max(...numbers(path))).toBe(200);
    expect(path.endsWith("z")).toBe(true);
  });

  it("cuts a line into the stretches that lie in the drawn area", () => {
    // In, out beyond the right edge, back in, and out again.
    const line = shape([100, 50, 400, 50, 100, 150, 150, 150, 150, 900]);
    const stretches = linePath([line], area).split("M").filter(Boolean);
    expect(stretches).toEqual(["100 50L200 50", "200 117L100 150L150 150L150 200"]);
  });

  it("projects the base map as the map does at zoom 0", () => {
    const projected = projectBaseMap(decodeBaseMap(fixtureAsset));
    const [x, y] = projected.land[0].points;
    const expected = L.CRS.EPSG3857.latLngToPoint(L.latLng(45, 5), 0);
    expect(x).toBeCloseTo(expected.x, 6);
    expect(y).toBeCloseTo(expected.y, 6);
    expect(projectBaseMap(decodeBaseMap(fixtureAsset)).land).toHaveLength(3);
  });
});
