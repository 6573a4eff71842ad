import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import type { AutomaticOutcome, LocateTally } from "./autoLocate";
import type { LocationHit, PlaceRecord } from "./placeModel";
// The bridge reads whether there is a shell as it loads.
installFakeShell();
const { automaticResult, locatePlaces, locateSummary, rankHits } = await import("./autoLocate");
const { updatePlaceOnlineServices } = await import("./placeOnlineServices");
const { BUSY, clearSearchCache, fold, INVALID_REPLY, queryVariants, searchLocations, TOO_SHORT, UNAVAILABLE, UNREACHABLE } = await import("./locationSearch");

const ENDPOINT = "https://search.test/api";

function hit(label: string, more: Partial<LocationHit> = {}): LocationHit {
  return { label, latitude: 40, longitude: -75, country_code: null, exact: false, approximate: false, online: false, ...more };
}

function feature(name: string, more: Record<string, unknown> = {}, coordinates: unknown[] = [-75.1, 40.1]) {
  return { type: "Feature", geometry: { type: "Point", coordinates }, properties: { name, ...more } };
}

type Reply = { status?: number; body?: unknown };

// A service answering each query text from the table; the texts asked, in order.
function fakeService(answers: Record<string, Reply>) {
  const asked: string[] = [];
  const fetchMock = vi.fn(async (address: string, init: RequestInit) => {
    expect(init.credentials).toBe("omit");
    const url = new URL(address);
    const query = url.searchParams.get("q")!;
    asked.push(query);
    const { status = 200, body = { type: "FeatureCollection", features: [] } } = answers[query] ?? {};
    return new Response(JSON.stringify(body), { status });
  });
  vi.stubGlobal("fetch", fetchMock);
  return { asked, fetchMock };
}

let fake: FakeShell;
let offline: Record<string, unknown[]>;

beforeEach(() => {
  clearSearchCache();
  fake = installFakeShell();
  offline = {};
  fake.answer("local_place_search", ({ query }) => offline[query as string] ?? []);
  vi.stubGlobal("navigator", { webdriver: true, onLine: true });
  vi.stubGlobal("__KIVORA_PLACE_SEARCH__", ENDPOINT);
  updatePlaceOnlineServices({ onlineSearch: true });
});
afterEach(() => {
  updatePlaceOnlineServices({ onlineSearch: false });
  vi.unstubAllGlobals();
});

describe("query texts", () => {
  it("folds accents, case and punctuation", () => {
    expect(fold("  Zürich–Höngg,  St. Peter ")).toBe("zurich hongg st peter");
  });

  it("tries the whole text, then without each middle part, then the first and last", () => {
    expect(queryVariants("Springfield,  Clark County , Ohio, USA")).toEqual([
      "Springfield, Clark County, Ohio, USA",
      "Springfield, Clark County, USA",
      "Springfield, Ohio, USA",
      "Springfield, USA",
    ]);
    expect(queryVariants("York, England")).toEqual(["York, England"]);
    expect(queryVariants("A, B, C")).toEqual(["A, B, C", "A, C"]);
    expect(queryVariants("A, B, C, D, E, F, G")).toHaveLength(8);
  });
});

describe("searching", () => {
  it("asks nothing for a text under two characters", async () => {
    const { fetchMock } = fakeService({});
    expect(await searchLocations(" a ")).toEqual({ ok: false, error: TOO_SHORT, stops: false });
    expect(fetchMock).not.toHaveBeenCalled();
    expect(fake.calls).toEqual([]);
  });

  it("keeps the first variant whose hits name the first part, and its country matches code US", async () => {
    const { asked, fetchMock } = fakeService({
      "Springfield, Clark County, Ohio, USA": { body: { type: "FeatureCollection", features: [feature("Ohio", { country: "United States" })] } },
      "Springfield, Clark County, USA": {
        body: {
          type: "FeatureCollection",
          features: [
            feature("Springfield", { county: "Clark County", state: "Ohio", country: "United States", countrycode: "us" }),
            feature("Springfield", { county: "Clark County", state: "Ohio", country: "United States", countrycode: "us" }),
            feature("Nowhere", {}, [500, 0]),
          ],
        },
      },
    });
    const text = "Springfield, Clark County, Ohio, USA";
    const found = await searchLocations(text);
    expect(asked).toEqual(["Springfield, Clark County, Ohio, USA", "Springfield, Clark County, USA"]);
    expect(found).toEqual({
      ok: true,
      online: true,
      hits: [hit("Springfield, Clark County, Ohio, United States", { latitude: 40.1, longitude: -75.1, country_code: "US", online: true })],
    });
    const url = new URL(fetchMock.mock.calls[0][0]);
    expect([url.origin + url.pathname, url.searchParams.get("limit"), url.searchParams.get("lang"), url.searchParams.getAll("layer")]).toEqual([
      ENDPOINT,
      "5",
      "en",
      ["locality", "district", "city", "county", "state", "country"],
    ]);
    const [ranked] = rankHits(text, found.ok ? found.hits : []);
    expect([ranked.first, ranked.country, ranked.score]).toEqual([true, true, 112]);

    // The same texts again come from the cache.
    await searchLocations(text);
    expect(fetchMock).toHaveBeenCalledTimes(2);
  });

  it("keeps the last 50 answers", async () => {
    const { fetchMock } = fakeService({});
    for (let n = 0; n <= 50; n += 1) await searchLocations(`Town ${n}`);
    expect(fetchMock).toHaveBeenCalledTimes(51);
    await searchLocations("Town 50");
    expect(fetchMock).toHaveBeenCalledTimes(51);
    await searchLocations("Town 0");
    expect(fetchMock).toHaveBeenCalledTimes(52);
  });

  it("goes to the last variant when the service fails on a middle one", async () => {
    const { asked } = fakeService({
      "A, B, C, D": { status: 200 },
      "A, B, D": { status: 500 },
      "A, D": { body: { type: "FeatureCollection", features: [feature("Elsewhere")] } },
    });
    const found = await searchLocations("A, B, C, D");
    expect(asked).toEqual(["A, B, C, D", "A, B, D", "A, D"]);
    expect(found.ok && found.hits.map((h) => h.label)).toEqual(["Elsewhere"]);
  });

  it.each([
    ["busy", { status: 429 }, BUSY, true],
    ["failing", { status: 403 }, UNAVAILABLE, false],
    ["invalid", { body: { type: "Feature" } }, INVALID_REPLY, false],
  ])("a %s service fails without offline hits, and gives way to them", async (_, answer, error, stops) => {
    fakeService({ "Ypres, Belgium": answer as Reply });
    expect(await searchLocations("Ypres, Belgium")).toEqual({ ok: false, error, stops });
    offline["Ypres, Belgium"] = [hit("Ypres, Belgium", { exact: true })];
    clearSearchCache();
    expect(await searchLocations("Ypres, Belgium")).toEqual({ ok: true, online: true, hits: [hit("Ypres, Belgium", { exact: true })] });
  });

  it("combines exact offline hits, new online hits, then approximate offline hits", async () => {
    fakeService({
      Ieper: {
        body: {
          type: "FeatureCollection",
          features: [feature("Ieper", {}, [-75, 40]), feature("Ieper", { country: "Belgium" }, [2.88, 50.85])],
        },
      },
    });
    offline.Ieper = [hit("Flanders", { approximate: true }), hit("Ieper"), { ...hit("Bad"), latitude: null }];
    const found = await searchLocations("Ieper");
    expect(found.ok && found.hits.map((h) => [h.label, h.online])).toEqual([
      ["Ieper", false],
      ["Ieper, Belgium", true],
      ["Flanders", false],
    ]);
  });

  it("stays offline when switched off, and fails as unreachable when forced while offline", async () => {
    const { fetchMock } = fakeService({});
    updatePlaceOnlineServices({ onlineSearch: false });
    expect(await searchLocations("Ieper")).toEqual({ ok: true, online: false, hits: [] });
    vi.stubGlobal("navigator", { webdriver: true, onLine: false });
    expect(await searchLocations("Ieper", { force: true })).toEqual({ ok: false, error: UNREACHABLE, stops: true });
    vi.stubGlobal("__KIVORA_PLACE_SEARCH__", "");
    vi.stubGlobal("navigator", { webdriver: true, onLine: true });
    expect(await searchLocations("Ieper", { force: true })).toEqual({ ok: true, online: false, hits: [] });
    expect(fetchMock).not.toHaveBeenCalled();
  });
});

describe("automatic results", () => {
  it.each([
    // text, hits, best label, confident, saveable
    ["Leeds, England", [hit("Leeds, Kent, England"), hit("Leeds, West Yorkshire, England")], "Leeds, Kent, England", true, false],
    ["Leeds, England", [hit("Leeds, England", { country_code: "GB" })], "Leeds, England", true, true],
    ["Leeds, UK", [hit("Leeds Bridge"), hit("Leeds", { country_code: "GB" })], "Leeds", true, false],
    ["Leeds, UK", [hit("Leeds", { country_code: "GB" })], "Leeds", true, true],
    ["Leeds, Yorkshire, England", [hit("Leeds, Kent, England"), hit("Leeds, Yorkshire, England")], "Leeds, Yorkshire, England", true, false],
    ["Paris, Texas", [hit("Paris, France", { exact: true })], "Paris, France", false, true],
    ["Paris, Texas", [hit("Parys, Texas")], "Parys, Texas", false, false],
    ["Paris", [hit("Paris, Texas", { online: true }), hit("Paris, France")], "Paris, Texas", true, true],
  ])("%s among %j", (text, hits, best, confident, saveable) => {
    const result = automaticResult(text, hits, false);
    expect([result.best?.label, result.confident, result.saveable, result.review]).toEqual([best, confident, saveable, !saveable]);
  });

  it("an area alone is approximate and never saved", () => {
    const result = automaticResult("Hamlet", [hit("Kent, England", { approximate: true })], false);
    expect([result.approximate, result.saveable, result.best?.label]).toEqual([true, false, "Kent, England"]);
  });
});

describe("locating unmapped places", () => {
  const places = Array.from({ length: 12 }, (_, i): PlaceRecord => ({
    id: i + 1,
    name: `Place ${i + 1}`,
    display_name: null,
    latitude: null,
    longitude: null,
    hierarchy: [],
    country_code: "GB",
    alternate_names: [],
  }));

  function steps(outcome: (place: PlaceRecord) => AutomaticOutcome, online = false) {
    const log: string[] = [];
    return {
      log,
      steps: {
        search: async (place: PlaceRecord) => outcome(place),
        save: async (place: PlaceRecord) => (log.push(`save ${place.id} ${place.latitude} ${place.country_code}`), null),
        mark: (id: number, tried: boolean) => void log.push(`${tried ? "mark" : "unmark"} ${id}`),
        keep: () => {},
        refresh: () => void log.push("refresh"),
        wait: async (ms: number) => void log.push(`wait ${ms}`),
        progress: () => {},
        stopRequested: () => false,
        online,
      },
    };
  }

  it("saves what may be saved, refreshing after every ten", async () => {
    const exact = automaticResult("x", [hit("X", { exact: true, latitude: 1.23456789 })], false);
    const { log, steps: run } = steps(() => ({ ok: true, result: exact }));
    const tally = await locatePlaces(places, run);
    expect(tally).toEqual({ located: 12, noMatch: 0, approximate: 0, review: 0, stopped: null });
    expect(log.filter((line) => line === "refresh")).toHaveLength(1);
    expect(log.indexOf("refresh")).toBe(log.indexOf("save 10 1.234568 GB") + 1);
    expect(log.some((line) => line.startsWith("wait"))).toBe(false);
  });

  it("stops at a busy service, pausing between places online", async () => {
    let n = 0;
    const { log, steps: run } = steps(() => (++n === 2 ? { ok: false, error: BUSY, stops: true } : { ok: true, result: automaticResult("x", [], true) }), true);
    const tally = await locatePlaces(places, run);
    expect(tally).toEqual({ located: 0, noMatch: 1, approximate: 0, review: 0, stopped: BUSY });
    expect(log).toEqual(["mark 1", "wait 1000", "mark 2", "unmark 2"]);
  });

  it.each<[Partial<LocateTally>, boolean, string]>([
    [{ located: 1 }, false, "Located 1 place automatically. Select a place to check or change its pin."],
    [
      { located: 2, noMatch: 3, approximate: 1, review: 2 },
      false,
      "Located 2 places automatically. 3 had no match. 1 has only an approximate area to review; it was not saved. 2 have possible matches to review; they were not saved. Select a place to check or change its pin. The built-in place index works offline and does not hold every small or historical place. Select a place to search online for it, or switch on online place search.",
    ],
    [{ approximate: 2, review: 1, stopped: "" }, true, "Located 0 places automatically. 2 have only an approximate area to review; they were not saved. 1 has a possible match to review; it was not saved. Stopped before the end."],
    [{ stopped: BUSY }, false, `Located 0 places automatically. ${BUSY}`],
  ])("closing sentences of %j", (counts, online, text) => {
    expect(locateSummary({ located: 0, noMatch: 0, approximate: 0, review: 0, stopped: null, ...counts }, online, true)).toBe(text);
  });
});
