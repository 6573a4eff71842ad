import { describe, expect, it } from "vitest";
import {
  buildHierarchy,
  filterPlaces,
  isWithin,
  jurisdictionPlace,
  placeParts,
  readCoordinates,
  rowStatus,
  type LookupResult,
  type PlaceRecord,
} from "./placeModel";

function place(id: number, name: string, more: Partial<PlaceRecord> = {}): PlaceRecord {
  return { id, name, display_name: null, latitude: null, longitude: null, hierarchy: [], country_code: null, alternate_names: [], ...more };
}

const york = place(1, "York, Yorkshire, England", { latitude: 53.96, longitude: -1.08 });
const leeds = place(2, "Leeds", { hierarchy: ["Leeds", " yorkshire ", "", "ENGLAND"], alternate_names: ["Loidis"] });
const england = place(3, "England");
const paris = place(4, "Paris, France");

describe("parts and jurisdictions", () => {
  it("reads the hierarchy, else the name at commas, trimmed without empty parts", () => {
    expect(placeParts(york)).toEqual(["York", "Yorkshire", "England"]);
    expect(placeParts(leeds)).toEqual(["Leeds", "yorkshire", "ENGLAND"]);
  });

  it("holds the places whose last parts are the jurisdiction, case ignored", () => {
    const places = [york, leeds, england, paris];
    expect(places.filter((p) => isWithin(p, ["Yorkshire", "England"])).map((p) => p.id)).toEqual([1, 2]);
    expect(places.filter((p) => isWithin(p, ["england"])).map((p) => p.id)).toEqual([1, 2, 3]);
    expect(isWithin(england, ["Yorkshire", "England"])).toBe(false);
    expect(jurisdictionPlace(places, ["ENGLAND"]).id).toBe(3);
    expect(jurisdictionPlace(places, ["Yorkshire", "England"])).toEqual(
      place(-1, "Yorkshire, England", { hierarchy: ["Yorkshire", "England"] }),
    );
  });

  it("finds by any name or part", () => {
    const places = [york, leeds, paris];
    expect(filterPlaces(places, "  loidis ").map((p) => p.id)).toEqual([2]);
    expect(filterPlaces(places, "yorkshire").map((p) => p.id)).toEqual([1, 2]);
    expect(filterPlaces(places, "")).toBe(places);
  });

  it("builds the hierarchy from the country down, meeting labels whatever their case", () => {
    const tree = buildHierarchy([paris, york, leeds, england]);
    expect(tree.map((node) => node.label)).toEqual(["England", "France"]);
    const [englandNode] = tree;
    expect(englandNode.places.map((p) => p.id)).toEqual([3]);
    expect(englandNode.children.map((node) => [node.label, node.jurisdiction])).toEqual([["Yorkshire", ["Yorkshire", "England"]]]);
    const leaves = englandNode.children[0].children;
    expect(leaves.map((node) => [node.label, node.places.map((p) => p.id)])).toEqual([
      ["Leeds", [2]],
      ["York", [1]],
    ]);
  });
});

describe("row status", () => {
  const none: LookupResult = { best: null, others: [], confident: false, saved: false, approximate: false, review: false, online: false, error: null };
  const hit = { label: "Leeds", latitude: 53.8, longitude: -1.55, country_code: "GB", exact: true, approximate: false, online: false };
  it.each([
    ["untried", undefined, "Not located · lookup not tried yet"],
    ["failed", { ...none, error: "boom" }, "Not located · lookup failed"],
    ["approximate", { ...none, best: hit, approximate: true }, "Approximate area only; not saved"],
    ["review", { ...none, best: hit, review: true }, "Possible match not saved; review it"],
    ["found", { ...none, best: hit }, "Match found; not saved"],
    ["none offline", none, "No automatic match in the built-in index"],
    ["none online", { ...none, online: true }, "No automatic match offline or online"],
  ])("without coordinates, %s", (_, result, text) => {
    expect(rowStatus(leeds, result as LookupResult | undefined, undefined)).toBe(text);
  });

  it("shows coordinates with five decimals and whether a lookup just saved them", () => {
    expect(rowStatus(york, undefined, undefined)).toBe("Located · 53.96000, -1.08000");
    expect(rowStatus(york, undefined, { latitude: 53.96, longitude: -1.08, confident: true })).toBe("Located · 53.96000, -1.08000 · located automatically");
    expect(rowStatus(york, undefined, { latitude: 53.96, longitude: -1.08, confident: false })).toBe("Located · 53.96000, -1.08000 · best guess, check");
    // The user moved the pin since: it is no longer the lookup's.
    expect(rowStatus(york, undefined, { latitude: 1, longitude: 2, confident: true })).toBe("Located · 53.96000, -1.08000");
  });
});

it.each([
  ["", "", { ok: true, latitude: null, longitude: null }],
  ["51.5", "", { ok: false, error: "Enter both coordinates, or leave both blank." }],
  ["", "-0.1", { ok: false, error: "Enter both coordinates, or leave both blank." }],
  ["91", "0", { ok: false, error: "Latitude must be \u221290…90; longitude \u2212180…180." }],
  ["0", "-180.5", { ok: false, error: "Latitude must be \u221290…90; longitude \u2212180…180." }],
  ["north", "0", { ok: false, error: "Latitude must be \u221290…90; longitude \u2212180…180." }],
  [" 51.50735123 ", "-0.1277583", { ok: true, latitude: 51.507351, longitude: -0.127758 }],
])("coordinates %j, %j", (latitude, longitude, wanted) => {
  expect(readCoordinates(latitude, longitude)).toEqual(wanted);
});
