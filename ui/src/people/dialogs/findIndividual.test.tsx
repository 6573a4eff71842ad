// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, pending, reply } from "../../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, user } from "../../testing/render";
import { dateSortKey, matching, nextOrder, propertyChoices, searchable, sortCandidates, type IndividualCandidate } from "./findIndividual";

afterEach(cleanUpPage);

const person = (id: number, display_name: string, birth: string | null, more: Partial<IndividualCandidate> = {}): IndividualCandidate => ({
  id,
  display_name,
  birth,
  death: null,
  names: [display_name],
  dates: [],
  texts: [],
  ...more,
});

describe("what Find Individual searches by", () => {
  it("offers Name first, then each fact type's name once, without regard to case or accents", () => {
    const types = [
      { tag: "OCCU", name: "Occupation" },
      { tag: "BURI", name: "Burial" },
      { tag: "_ELAN", name: "Élan" },
      { tag: "_OCC2", name: "occupation" },
      { tag: "BAPM", name: "Baptism" },
    ];
    expect(propertyChoices(types).map((type) => type.name)).toEqual(["Name", "Baptism", "Burial", "Élan", "Occupation"]);
  });

  it.each([
    ["a place among the texts", { texts: ["Frogmore, Windsor"] }, "frogmore", true],
    ["runs of white space on both sides", { texts: ["St  George's   Chapel"] }, "  st george's chapel ", true],
    ["a date as stored", { dates: ["12 JAN 1901"] }, "jan 1901", true],
    ["a date as displayed", { dates: ["ABT 1840"] }, "abt.", true],
    ["another of the names", { names: ["Victoria", "Alexandrina Victoria"] }, "alexandrina", true],
    ["nothing that holds the text", { texts: ["Windsor"] }, "frogmore", false],
    ["a blank text", { texts: ["Windsor"] }, "  ", false],
  ])("matches %s: %s", (_label, parts, text, listed) => {
    expect(matching(searchable([person(1, "Anyone", null, { names: [], ...parts })]), text).length).toBe(listed ? 1 : 0);
  });
});

describe("sorting the people found", () => {
  const rows = [person(1, "bertha", "ABT 1850"), person(2, "Albert", null), person(3, "Carl", "3 MAR 812"), person(4, "Dora", "BET 1790 AND 1800")];
  it.each([
    ["name", false, ["Albert", "bertha", "Carl", "Dora"]],
    ["name", true, ["Dora", "Carl", "bertha", "Albert"]],
    ["birth", false, ["Carl", "Dora", "bertha", "Albert"]],
    ["birth", true, ["Albert", "bertha", "Dora", "Carl"]],
  ] as const)("by %s, descending %s", (column, descending, names) => {
    expect(sortCandidates(rows, { column, descending }).map((row) => row.display_name)).toEqual(names);
  });

  it("reads a date by its first year of three or four digits, undated as 9999", () => {
    expect(["3 MAR 812", "BET 1790 AND 1800", "12345", "", null].map(dateSortKey)).toEqual(["0812", "1790", "9999", "9999", "9999"]);
    expect(nextOrder(nextOrder(null, "birth"), "birth")).toEqual({ column: "birth", descending: true });
    expect(nextOrder({ column: "birth", descending: true }, "name")).toEqual({ column: "name", descending: false });
  });
});

describe("the Find Individual dialog", () => {
  async function open() {
    // The pure helpers loaded the bridge before the fake was there.
    vi.resetModules();
    const fake = installFakeShell();
    fake.answer("list_fact_types", () => [{ tag: "BURI", name: "Burial", class: "person_event" }]);
    const located = vi.fn();
    const { FindIndividualDialog } = await import("./FindIndividualDialog");
    await renderUi(<FindIndividualDialog revision={1} onClose={() => {}} onLocated={located} />);
    const dialog = document.querySelector<HTMLElement>("dialog")!;
    const field = dialog.querySelector<HTMLInputElement>("input[aria-label='Find text']")!;
    const submit = () => user(() => dialog.querySelector("form")!.requestSubmit());
    const shown = () => [...dialog.querySelectorAll("tbody tr")].map((row) => [row.textContent, row.getAttribute("aria-selected")]);
    return { fake, dialog, field, submit, shown, located, count: () => dialog.querySelector("[role=status]")?.textContent };
  }

  it("lists the buried at Frogmore by Burial, chooses the first and locates it on a second submit", async () => {
    const view = await open();
    // The names are read as the dialog opens, a fact type's as it is chosen.
    expect(pending(view.fake, "find_individual_candidates").args).toEqual({ property: "NAME" });
    await user(() => changeValue(view.dialog.querySelector("select")!, "BURI"));
    // A blank text lists no one.
    await view.submit();
    expect([view.count(), view.shown()]).toEqual(["Records Found: 0", []]);
    await user(() => changeValue(view.field, "Frogmore"));
    await view.submit();
    expect(view.count()).toBe("Records Found: 0");
    const buried = [person(8, "Victoria", "24 MAY 1819", { names: [], texts: ["Frogmore"] }), person(5, "Albert", "26 AUG 1819", { names: [], texts: ["Frogmore"] }), person(6, "Edward", null, { names: [], texts: ["Windsor"] })];
    expect((await reply(view.fake, "find_individual_candidates", buried)).args).toEqual({ property: "BURI" });
    expect(view.count()).toBe("Records Found: 2");
    expect(view.shown()).toEqual([
      ["Victoria24 May 1819", "true"],
      ["Albert26 Aug 1819", "false"],
    ]);
    await user(() => byText(view.dialog, "th button", "Name").click());
    expect(view.shown().map(([text]) => text)).toEqual(["Albert26 Aug 1819", "Victoria24 May 1819"]);
    await view.submit();
    expect(view.located).toHaveBeenCalledWith(8);
  });

  it("searches again when the property changes, and again in what it read for a new text", async () => {
    const view = await open();
    await user(() => changeValue(view.field, "Windsor"));
    await view.submit();
    await reply(view.fake, "find_individual_candidates", [person(6, "Edward", null)]);
    expect(view.count()).toBe("Records Found: 0");
    await user(() => changeValue(view.dialog.querySelector("select")!, "BURI"));
    const call = await reply(view.fake, "find_individual_candidates", [person(6, "Edward", null, { names: [], texts: ["Windsor Castle"] })]);
    expect(call.args).toEqual({ property: "BURI" });
    expect(view.shown()).toEqual([["Edward", "true"]]);
    await user(() => changeValue(view.field, "  castle "));
    await view.submit();
    expect(view.fake.calls).toEqual([]);
    expect(view.shown()).toEqual([["Edward", "true"]]);
    await user(() => byText(view.dialog, "button", "Locate in the Tree").click());
    expect(view.located).toHaveBeenCalledWith(6);
  });
});
