// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, pressKey, renderUi, user } from "../testing/render";

afterEach(async () => {
  vi.useRealTimers();
  await cleanUpPage();
});

const RESULTS = {
  people: [
    { id: 4, display_name: "Anne Tudor", birth: "1 JAN 1500", death: null },
    { id: 9, display_name: "Owen Tudor", birth: null, death: "2 FEB 1461" },
  ],
  sources: [{ id: 12, title: "Tudor letters" }],
  places: [{ id: 30, name: "Tudor Hall" }],
};

async function openDialog(revision = 1) {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  const fake = installFakeShell();
  const onPerson = vi.fn();
  const onRecord = vi.fn();
  const { SearchDialog } = await import("./SearchDialog");
  const view = (rev: number) => <SearchDialog revision={rev} onClose={() => {}} onPerson={onPerson} onRecord={onRecord} />;
  const rendered = await renderUi(view(revision));
  const dialog = document.querySelector<HTMLElement>("dialog")!;
  const field = dialog.querySelector<HTMLInputElement>("input")!;
  const type = async (text: string) => user(() => changeValue(field, text));
  const pause = async (ms: number) => act(async () => vi.advanceTimersByTime(ms));
  const headings = () => [...dialog.querySelectorAll(".search-group-heading")].map((h) => h.textContent);
  const searches = () => fake.calls.filter((call) => call.command === "search");
  return { fake, dialog, field, type, pause, headings, searches, onPerson, onRecord, rerender: (rev: number) => rendered.rerender(view(rev)) };
}

describe("the search dialog", () => {
  it("searches the text left alone for the pause, from two characters on", async () => {
    const { dialog, field, type, pause, searches } = await openDialog();
    expect(dialog.querySelector(".dialog-title")?.textContent).toBe("Search your family tree");
    expect(document.activeElement).toBe(field);
    expect(field.placeholder).toBe("Enter two or more characters");
    await type("T");
    await pause(1000);
    expect(searches()).toHaveLength(0);
    await type("Tu");
    await pause(179);
    expect(searches()).toHaveLength(0);
    await pause(1);
    expect(searches().map((call) => call.args)).toEqual([{ query: "Tu", limit: 100 }]);
    expect(dialog.querySelector("[role=status]")?.textContent).toBe("Searching…");
  });

  it("lists people, sources and places with their counts, and the keys open the chosen row", async () => {
    const { fake, dialog, field, type, pause, headings, onPerson, onRecord } = await openDialog();
    await type("Tudor");
    await pause(180);
    await reply(fake, "search", RESULTS);
    expect(headings()).toEqual(["People (2)", "Sources (1)", "Places (1)"]);
    expect([...dialog.querySelectorAll("[role=option]")].map((row) => row.textContent)).toEqual([
      "Anne Tudor01 Jan 1500 — Death unknown",
      "Owen TudorBirth unknown — 02 Feb 1461",
      "Tudor letters",
      "Tudor Hall",
    ]);
    await user(() => pressKey(field, "ArrowDown"));
    await user(() => pressKey(field, "ArrowDown"));
    expect(dialog.querySelector("[aria-selected=true]")?.textContent).toContain("Owen Tudor");
    expect(field.getAttribute("aria-activedescendant")).toBe(dialog.querySelector("[aria-selected=true]")!.id);
    await user(() => pressKey(field, "Enter"));
    expect(onPerson).toHaveBeenCalledWith(9);
    await user(() => byText(dialog, "[role=option]", "Tudor letters").click());
    await user(() => byText(dialog, "[role=option]", "Tudor Hall").click());
    expect(onRecord.mock.calls).toEqual([["sources", 12], ["places", 30]]);
  });

  it("shows no match as three empty groups, a failure as its text, and searches again on a new revision", async () => {
    const { fake, dialog, type, pause, headings, searches, rerender } = await openDialog();
    await type("zz");
    await pause(180);
    await reply(fake, "search", { people: [], sources: [], places: [] });
    expect(headings()).toEqual(["People (0)", "Sources (0)", "Places (0)"]);
    await rerender(2);
    expect(headings()).toEqual(["People (0)", "Sources (0)", "Places (0)"]);
    await reply(fake, "search", "The tree could not be searched.", true);
    expect(dialog.querySelector("[role=alert]")?.textContent).toBe("The tree could not be searched.");
    expect(searches()).toHaveLength(0);
  });
});
