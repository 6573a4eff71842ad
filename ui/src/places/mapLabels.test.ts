import { describe, expect, it } from "vitest";
import { labelsInView, MAX_LABELS, withoutOverlaps, type LabelBox, type ViewBounds } from "./mapLabels";
import type { OfflineBaseMap, Town } from "./offlineBaseMap";

const townsOfEveryRank: Town[] = Array.from({ length: 11 }, (_, rank) => ({ name: `Rank ${rank}`, point: [50, 10], rank }));

function baseMap(towns: Town[] = townsOfEveryRank): OfflineBaseMap {
  return {
    source: "",
    countries: [2, 3, 5, 7].map((rank) => ({ name: `Country ${rank}`, label: [50, 10], rank, polygons: [] })),
    lakes: [],
    boundaries: [],
    towns,
  };
}

const around: ViewBounds = { south: 45, west: 5, north: 55, east: 15 };

describe("labelsInView", () => {
  it.each([
    [2, ["Country 2", "Country 3"], []],
    [3, ["Country 2", "Country 3"], []],
    [4, ["Country 2", "Country 3", "Country 5"], ["Rank 0", "Rank 1"]],
    [6, ["Country 2", "Country 3", "Country 5", "Country 7"], ["Rank 0", "Rank 1", "Rank 2", "Rank 3", "Rank 4", "Rank 5"]],
    [7, ["Country 2", "Country 3", "Country 5", "Country 7"], ["Rank 0", "Rank 1", "Rank 2", "Rank 3", "Rank 4", "Rank 5", "Rank 6", "Rank 7"]],
    [8, [], ["Rank 0", "Rank 1", "Rank 2", "Rank 3", "Rank 4", "Rank 5", "Rank 6", "Rank 7", "Rank 8", "Rank 9"]],
    [1, [], []],
  ])("at zoom %i names the countries and towns of its ranks", (zoom, countries, towns) => {
    const labels = labelsInView(baseMap(), around, zoom);
    expect(labels.filter((label) => label.kind === "country").map((label) => label.name)).toEqual(countries);
    expect(labels.filter((label) => label.kind === "town").map((label) => label.name)).toEqual(towns);
  });

  it("places at most 150 labels, countries first", () => {
    const many: Town[] = Array.from({ length: 400 }, (_, index) => ({ name: `T${index}`, point: [50, 10], rank: 0 }));
    const labels = labelsInView(baseMap(many), around, 7);
    expect(labels).toHaveLength(MAX_LABELS);
    expect(labels.slice(0, 4).every((label) => label.kind === "country")).toBe(true);
    expect(labels[MAX_LABELS - 1].name).toBe(`T${MAX_LABELS - 5}`);
  });

  it("names what lies within a fifth of the view beyond its edges, also a world away", () => {
    const towns: Town[] = [
      { name: "Just outside", point: [50, 16.9], rank: 0 },
      { name: "Too far", point: [50, 17.1], rank: 0 },
      { name: "Across the date line", point: [50, -175], rank: 0 },
    ];
    const east: ViewBounds = { south: 45, west: 175, north: 55, east: 190 };
    expect(labelsInView(baseMap(towns), around, 8).map((label) => label.name)).toEqual(["Just outside"]);
    const wrapped = labelsInView(baseMap(towns), east, 8);
    expect(wrapped.map((label) => [label.name, label.point])).toEqual([["Across the date line", [50, 185]]]);
  });
});

describe("withoutOverlaps", () => {
  const box = ([left, top, width]: readonly [number, number, number]): LabelBox => ({ left, top, right: left + width, bottom: top + 14 });

  it("keeps the earlier, higher ranked of two names that would run into each other", () => {
    // "MALI" then "NIGER" then "CHAD" side by side, as at world zoom; "LIBYA" above, clear.
    const labels = [
      ["Mali", [100, 200, 40]],
      ["Niger", [138, 202, 50]],
      ["Chad", [186, 199, 40]],
      ["Libya", [150, 170, 45]],
      ["Egypt", [193, 172, 45]],
    ] as const;
    const kept = withoutOverlaps(labels, ([, at]) => box(at)).map(([name]) => name);
    expect(kept).toEqual(["Mali", "Chad", "Libya"]);
  });

  it("keeps names a few pixels apart, and every name of an empty crowd", () => {
    const apart = [box([0, 0, 40]), box([44, 0, 40]), box([0, 18, 40])];
    expect(withoutOverlaps(apart, (at) => at)).toHaveLength(3);
    expect(withoutOverlaps([], (at: LabelBox) => at)).toEqual([]);
  });
});
