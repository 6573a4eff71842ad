// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act } from "react";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { fixtureAsset } from "../testing/mapFixture";
import { byText, changeValue, cleanUpPage, pressKey, renderUi, until, user } from "../testing/render";
import type { PlaceRecord } from "./placeModel";
import type { Resolution } from "./ResolvePlacesDialog";

vi.mock("../../generated/offline-basemap.js", () => ({ default: fixtureAsset }));

beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(800);
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(400);
});
afterEach(async () => {
  vi.restoreAllMocks();
  await cleanUpPage();
});

function place(id: number, name: string, latitude: number | null = null, longitude: number | null = null): PlaceRecord {
  return { id, name, display_name: null, latitude, longitude, hierarchy: [], country_code: null, alternate_names: [] };
}

const PLACES = [place(1, "York, Yorkshire, England", 53.96, -1.08), place(2, "Leeds, Yorkshire, England"), place(3, "Paris, France", 48.85, 2.35)];

interface Setup {
  usage?: (ids: number[]) => unknown;
  local?: (query: string) => unknown;
  merges?: unknown[];
}

async function openWorkspace(fake: FakeShell, { usage = () => [], local = () => [], merges = [] }: Setup = {}) {
  let places = PLACES;
  fake.answer("list_places", (args) => (expect(args).toEqual({ limit: 10000 }), places));
  fake.answer("place_merges", () => merges);
  fake.answer("place_usage", ({ id }) => usage([id as number]));
  fake.answer("place_usage_scope", ({ ids }) => usage(ids as number[]));
  fake.answer("place_authority", () => ({ standardized_name: "", locality_verified: false }));
  fake.answer("list_web_links", () => []);
  fake.answer("list_tasks", () => []);
  fake.answer("local_place_search", ({ query }) => local(query as string));
  const { PlacesWorkspace } = await import("./PlacesWorkspace");
  const props = { initialPlaceId: 1, onChanged: () => {}, openPerson: () => {}, revision: 1 };
  const view = await renderUi(<PlacesWorkspace {...props} />);
  await until(() => view.container.querySelector(".place-pin"));
  return {
    view,
    text: () => view.container.textContent ?? "",
    setPlaces: async (next: PlaceRecord[], revision: number) => {
      places = next;
      await view.rerender(<PlacesWorkspace {...props} revision={revision} />);
    },
  };
}

const click = (element: Element) => user(() => void element.dispatchEvent(new MouseEvent("click", { bubbles: true })));
const commands = (fake: FakeShell) => fake.calls.map((call) => call.command);

describe("the place list", () => {
  it("lists every place, groups the hierarchy, and a chosen jurisdiction shows the places within", async () => {
    const fake = installFakeShell();
    const seen: number[][] = [];
    const { view, text } = await openWorkspace(fake, { usage: (ids) => (seen.push(ids), []) });
    expect(text()).toContain("3 places");
    expect(text()).toContain("3 places, 2 on the map");
    expect([...view.container.querySelectorAll(".place-row-status")].map((row) => row.textContent)).toEqual([
      "Not located · lookup not tried yet",
      "Located · 48.85000, 2.35000",
      "Located · 53.96000, -1.08000",
    ]);
    await click(byText(view.container, "label", "Hierarchy").querySelector("input")!);
    expect([...view.container.querySelectorAll(".place-row-name")].map((row) => row.textContent)).toEqual([
      "England",
      "Yorkshire",
      "Leeds",
      "York",
      "France",
      "Paris",
    ]);
    await click(byText(view.container, ".place-row-name", "England"));
    await until(() => text().includes("Jurisdiction · 2 place records within"));
    expect(text()).toContain("Select a place record within this jurisdiction to edit its label or coordinates.");
    expect(view.container.querySelector(".place-form")).toBeNull();
    await until(() => seen.some((ids) => ids.join() === "1,2"));
    expect(text()).toContain("No facts use this place or the places within it.");
  });

  it("enables Delete place only once the usage has loaded empty", async () => {
    const fake = installFakeShell();
    let usage: () => unknown = () => new Promise(() => {});
    const { view, setPlaces } = await openWorkspace(fake, { usage: () => usage() });
    const remove = () => byText<HTMLButtonElement>(view.container, "button", "Delete place");
    expect(remove().disabled).toBe(true);
    usage = () => {
      throw "usage failed";
    };
    await setPlaces(PLACES, 2);
    await until(() => view.container.textContent!.includes("usage failed"));
    expect(remove().disabled).toBe(true);
    usage = () => [{ kind: "fact", id: 9, person_id: 4, person_name: "Ann", fact_name: "Birth", fact_date: "1900", fact_place: "York" }];
    await setPlaces(PLACES, 3);
    await until(() => view.container.textContent!.includes("Ann"));
    expect([remove().disabled, remove().title]).toEqual([true, "Place is in use; merge its facts before deleting"]);
    usage = () => [];
    await setPlaces(PLACES, 4);
    await until(() => !remove().disabled);
    await click(remove());
    expect(document.querySelector("dialog")!.textContent).toContain("Delete York, Yorkshire, England? Undo restores this record.");
    fake.answer("delete_place", ({ id }) => (expect(id).toBe(1), null));
    await click(byText(document.querySelector("dialog")!, "button", "Delete place"));
    await until(() => !document.querySelector("dialog"));
  });

  it("unmerges only a merge that is not blocked", async () => {
    const fake = installFakeShell();
    const merges = [
      { seq: 7, label: "Bath / Bathe", blocked: null },
      { seq: 5, label: "York / Eboracum", blocked: "Another place is now named Eboracum." },
    ];
    const { view } = await openWorkspace(fake, { merges });
    const select = view.container.querySelector<HTMLSelectElement>("[aria-label='Merge']")!;
    expect([...select.options].map((option) => option.textContent)).toEqual(["Choose a merge…", "Bath / Bathe", "York / Eboracum (cannot unmerge now)"]);
    const unmerge = byText<HTMLButtonElement>(view.container, "button", "Unmerge places");
    expect(unmerge.disabled).toBe(true);
    await user(() => changeValue(select, "5"));
    expect(unmerge.disabled).toBe(true);
    expect(view.container.textContent).toContain("Another place is now named Eboracum.");
    await user(() => changeValue(select, "7"));
    const unmerged = vi.fn();
    fake.answer("unmerge_places", (args) => (unmerged(args), null));
    await click(unmerge);
    expect(unmerged).toHaveBeenCalledWith({ seq: 7 });
  });

  it("locates the unmapped places offline and ends with its sentences", async () => {
    const fake = installFakeShell();
    const hit = { label: "Leeds, England", latitude: 53.8, longitude: -1.5491234, country_code: "GB", exact: true, approximate: false };
    const { view, text, setPlaces } = await openWorkspace(fake, { local: (query) => (query.startsWith("Leeds") ? [hit] : []) });
    const saved: unknown[] = [];
    fake.answer("save_place", ({ input }) => (saved.push(input), null));
    await click(byText(view.container, "button", "Locate 1 unmapped place"));
    await until(() => text().includes("Located 1 place automatically. Select a place to check or change its pin."));
    expect(saved).toEqual([{ ...PLACES[1], latitude: 53.8, longitude: -1.549123, country_code: "GB" }]);
    await setPlaces([PLACES[0], { ...PLACES[1], latitude: 53.8, longitude: -1.549123 }, PLACES[2]], 2);
    await until(() => text().includes("Located · 53.80000, -1.54912 · located automatically"));
    expect(view.container.textContent).not.toContain("unmapped");
  });
});

describe("the place panel", () => {
  it("checks the coordinates before saving, and saves the form's fields", async () => {
    const fake = installFakeShell();
    const { view } = await openWorkspace(fake);
    const form = view.container.querySelector<HTMLFormElement>(".place-form")!;
    const input = (label: string) => byText(form, ".field", label).querySelector<HTMLInputElement>("input, textarea")!;
    const submit = () => click(byText(form, "button", "Save place"));
    for (const [latitude, longitude, message] of [
      ["51.5", "", "Enter both coordinates, or leave both blank."],
      ["95", "0", "Latitude must be \u221290…90; longitude \u2212180…180."],
    ]) {
      await user(() => changeValue(input("Latitude-90 to 90"), latitude));
      await user(() => changeValue(input("Longitude-180 to 180"), longitude));
      await submit();
      expect(form.querySelector('[role="alert"]')!.textContent).toBe(message);
    }
    expect(commands(fake)).not.toContain("save_place");
    expect(form.textContent).toContain("unsaved changes");

    fake.answer("save_place", () => null);
    await user(() => changeValue(input("Latitude-90 to 90"), "51.50735123"));
    await user(() => changeValue(input("Longitude-180 to 180"), "-0.1277583"));
    await user(() => changeValue(input("HierarchyMost specific to least specific, separated by commas."), " York, , Yorkshire "));
    const saving = vi.fn();
    fake.answer("save_place", (args) => (saving(args), null));
    await submit();
    expect(saving).toHaveBeenCalledWith({ input: { ...PLACES[0], hierarchy: ["York", "Yorkshire"], latitude: 51.507351, longitude: -0.127758 } });
  });

  it("offers no online search without a service", async () => {
    const fake = installFakeShell();
    const { view, text } = await openWorkspace(fake);
    await click(byText(view.container, ".place-row-name", "Leeds, Yorkshire, England"));
    await until(() => text().includes("No automatic match for this name in the built-in place index"));
    const lookup = view.container.querySelector(".location-lookup")!;
    await user(() => changeValue(lookup.querySelector("input")!, "Leeds"));
    await click(byText(lookup, "button", "Find location"));
    await until(() => text().includes("No matching locations in the built-in locality index. Try a nearby town, add the country, or enter coordinates."));
    expect(text()).not.toMatch(/search online/i);
    expect(view.container.querySelector(".place-online-switch")).toBeNull();
    expect(text()).toContain("GeoNames, CC BY 4.0");
    expect(text()).toContain("Natural Earth, public domain");
  });
});

describe("the location lookup", () => {
  it("runs one search for keys pressed while it runs, and says it is busy from the next frame", async () => {
    const fake = installFakeShell();
    const answers: ((matches: unknown[]) => void)[] = [];
    const { view, text } = await openWorkspace(fake, { local: (query) => (query === "Lyon" ? new Promise((resolve) => answers.push(resolve)) : []) });
    const lookup = view.container.querySelector(".location-lookup")!;
    const field = lookup.querySelector("input")!;
    await user(() => changeValue(field, "Lyon"));
    await user(() => pressKey(field, "Enter"));
    await user(() => pressKey(field, "Enter"));
    const button = lookup.querySelector<HTMLButtonElement>(":scope > button")!;
    await click(button);
    await until(() => button.textContent === "Finding locations…" && button.disabled);
    expect(answers).toHaveLength(1);
    await user(() => answers[0]([{ label: "Lyon, France", latitude: 45.76, longitude: 4.84, country_code: "FR", exact: true, approximate: false }]));
    await until(() => text().includes("Lyon, France · "));
    expect([button.textContent, button.disabled]).toEqual(["Find location", false]);
  });
});

describe("resolving place names", () => {
  const current = { standardized_name: null, latitude: 1, longitude: 2, country_code: "GB", locality_verified: false };
  const rows: Resolution[] = [
    { id: 1, original: "York", standardized: "York, England", latitude: 53.96, longitude: -1.08, country_code: "GB", verified: true, note: "Matched", current, version: "a" },
    { id: 2, original: "Wales", standardized: null, country_code: "GB", verified: false, note: "Country only", current: { ...current, latitude: null, longitude: null }, version: "b" },
    { id: 3, original: "Atlantis", standardized: null, country_code: null, verified: false, note: "None", current, version: "c" },
  ];

  it("accepts only rows with a proposal, replaces locations only when asked, and applies them", async () => {
    const fake = installFakeShell();
    fake.answer("place_resolution_preview", () => rows);
    const applied = vi.fn();
    fake.answer("place_resolution_apply", (args) => (applied(args), 2));
    const done = vi.fn();
    const { ResolvePlacesDialog } = await import("./ResolvePlacesDialog");
    await renderUi(<ResolvePlacesDialog revision={1} onClose={() => {}} onDone={done} />);
    const dialog = await until(() => document.querySelector(".resolve-places-table"));
    const accept = (name: string) => dialog.querySelector<HTMLInputElement>(`[aria-label="Accept ${name}"]`)!;
    expect([accept("York").disabled, accept("Wales").disabled, accept("Atlantis").disabled]).toEqual([false, false, true]);
    expect(dialog.textContent).toContain("Unresolved · GB · 1.00000, 2.00000");
    expect(dialog.textContent).toContain("Country code only: GB");
    // Only York's proposal moves recorded coordinates.
    expect(dialog.querySelectorAll(".resolve-replace")).toHaveLength(1);
    const apply = byText<HTMLButtonElement>(document.body, "button", "Apply accepted proposals");
    expect(apply.disabled).toBe(true);
    await click(accept("York"));
    await click(accept("Wales"));
    await click(dialog.querySelector(".resolve-replace input")!);
    await act(async () => apply.click());
    await until(() => done.mock.calls.length > 0);
    expect(applied).toHaveBeenCalledWith({ rows: [{ ...rows[0], replace_location: true }, { ...rows[1], replace_location: false }] });
    expect(done).toHaveBeenCalledWith("Resolved 2 place names. Historical labels preserved.");
  });

  it("a candidate from the lookup replaces the proposal and unchecks the row", async () => {
    const { withCandidate } = await import("./ResolvePlacesDialog");
    const hit = { label: "Eboracum", latitude: 53.9612346, longitude: -1.0812346, country_code: "GB", exact: false, approximate: false, online: false };
    expect(withCandidate(rows[0], hit)).toMatchObject({
      standardized: "Eboracum",
      latitude: 53.961235,
      longitude: -1.081235,
      verified: false,
      online: true,
      note: "Candidate geography only; entered historical locality remains unverified",
    });
    expect(withCandidate(rows[0], { ...hit, approximate: true })).toMatchObject({
      standardized: "York, England",
      note: "Approximate location only (Eboracum); the locality remains unverified",
    });
  });
});
