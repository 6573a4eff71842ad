import { describe, expect, it } from "vitest";
import fs from "node:fs";
import { fileURLToPath } from "node:url";
import { fixtureAsset } from "../testing/mapFixture";
import { decodeBaseMap, decodeLine } from "./offlineBaseMap";

describe("decoding", () => {
  it.each([
    [[], []],
    [[1000, 5000], [[50, 10]]],
    [[-17955, -1650, -50, 25, 10, -5], [[-16.5, -179.55], [-16.25, -180.05], [-16.3, -179.95]]],
    // A trailing half pair is no point.
    [[100, 200, 7], [[2, 1]]],
  ])("decodes %j", (flat, points) => {
    expect(decodeLine(flat, 100)).toEqual(points);
  });

  it("turns the asset into countries, lakes, borders and towns as latitude and longitude", () => {
    const map = decodeBaseMap(fixtureAsset);
    expect(map.countries.map((country) => [country.name, country.label, country.rank, country.polygons.length])).toEqual([
      ["Bigland", [50, 10], 2, 1],
      ["Smallland", [45, 20], 6, 1],
    ]);
    expect(map.countries[1].polygons[0]).toHaveLength(2);
    expect(map.countries[0].polygons[0][0]).toEqual([
      [45, 5],
      [45, 15],
      [55, 15],
      [55, 5],
    ]);
    expect(map.boundaries).toEqual([
      [
        [45, 15],
        [55, 15],
      ],
    ]);
    expect(map.towns[3]).toEqual({ name: "Town 3", point: [50.6, 10.3], rank: 3 });
  });
});

// The asset the build derives (npm run basemap), read as the page reads it.
describe("the built-in base map", () => {
  const file = fileURLToPath(new URL("../../generated/offline-basemap.js", import.meta.url));

  it("stays within what the page may load and holds the world", async () => {
    expect(fs.statSync(file).size).toBeLessThan(700 * 1024);
    const { default: asset } = await import("../../generated/offline-basemap.js");
    const map = decodeBaseMap(asset);
    expect(map.source).toBe("Natural Earth 1:50m and 1:10m v4.1.0 (public domain), simplified for Kivora");
    const france = map.countries.find((country) => country.name === "France")!;
    const [latitude, longitude] = france.label;
    expect(latitude).toBeGreaterThan(43);
    expect(latitude).toBeLessThan(49);
    expect(longitude).toBeGreaterThan(-1);
    expect(longitude).toBeLessThan(6);
    expect(new Set(map.countries.map((country) => country.rank))).toEqual(new Set([2, 3, 4, 5, 6, 7]));
    expect(map.lakes.length).toBeGreaterThan(200);
    expect(map.boundaries.length).toBeGreaterThan(100);
    const paris = map.towns.find((town) => town.name === "Paris")!;
    expect(paris.rank).toBeLessThanOrEqual(2);
    expect(Math.min(...map.towns.map((town) => town.rank))).toBe(0);
    expect(Math.max(...map.towns.map((town) => town.rank))).toBe(10);
    // No outline jumps across the world where it crosses the date line: it would streak the map.
    const jumps = (points: [number, number][]) => points.some(([, lon], i) => i > 0 && Math.abs(lon - points[i - 1][1]) > 180);
    const outlines = [...map.countries.flatMap((country) => country.polygons.flat()), ...map.lakes.flat(), ...map.boundaries];
    expect(outlines.filter(jumps)).toEqual([]);
    const fiji = map.countries.find((country) => country.name === "Fiji")!;
    expect(fiji.rank).toBeGreaterThanOrEqual(5);
  });
});
