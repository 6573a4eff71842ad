// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply } from "../testing/fakeShell";
import { byText, cleanUpPage, changeValue, renderUi, user } from "../testing/render";
import { eventEntryProblem } from "./HistoricalEventsDialog";
import type { Fact } from "./model";
import { timelineRange } from "./timeline";

afterEach(cleanUpPage);

describe("historical events", () => {
  it.each([
    ["1914", "", null],
    ["1914", "1918", null],
    ["0", "", "Enter the start year as a number, like 1914."],
    ["19145", "", "Enter the start year as a number, like 1914."],
    ["1914", "ten", "Enter the end year as a number, or leave it empty."],
    ["1914", "1913", "The end year must be the same as or after the start year."],
  ])("start %s, end %s", (start, end, problem) => {
    expect(eventEntryProblem({ name: "War", start, end })).toBe(problem);
  });

  it("adds an event, reports it and hides it from timelines", async () => {
    const fake = installFakeShell();
    const { HistoricalEventsDialog } = await import("./HistoricalEventsDialog");
    const done = vi.fn();
    await renderUi(<HistoricalEventsDialog revision={1} onClose={() => {}} onDone={done} />);
    await reply(fake, "list_historical_events", [{ id: 1, name: "Great War", start_year: 1914, end_year: 1918, place: "Europe", hidden: false }]);
    const dialog = () => document.querySelector<HTMLElement>("dialog")!;
    expect([...dialog().querySelectorAll("tbody tr")].map((row) => row.textContent)).toEqual(["1914–1918Great WarEuropeShown"]);
    await user(() => byText(dialog(), "button", "New…").click());
    const editor = () => [...document.querySelectorAll<HTMLElement>("dialog")].at(-1)!;
    const field = (label: string) => byText(editor(), "label", label).querySelector("input")!;
    await user(() => changeValue(field("Name"), " Town charter "));
    await user(() => changeValue(field("Start year"), "0"));
    expect(editor().querySelector("[role=alert]")?.textContent).toBe("Enter the start year as a number, like 1914.");
    expect(byText<HTMLButtonElement>(editor(), "button", "OK").disabled).toBe(true);
    await user(() => changeValue(field("Start year"), "1911"));
    await user(() => byText(editor(), "button", "OK").click());
    const saved = await reply(fake, "save_historical_event", 2);
    expect(saved.args).toEqual({ id: null, input: { name: "Town charter", start_year: 1911, end_year: null, place: "", description: "", hidden: false } });
    expect(done).toHaveBeenCalledWith("Saved historical event “Town charter”.");
    await reply(fake, "list_historical_events", [
      { id: 1, name: "Great War", start_year: 1914, end_year: 1918, place: "Europe", hidden: false },
      { id: 2, name: "Town charter", start_year: 1911, end_year: null, place: "", hidden: false },
    ]);
    await user(() => byText(dialog(), "button", "Hide from Timelines").click());
    expect((await reply(fake, "save_historical_event", 2)).args).toMatchObject({ id: 2, input: { name: "Town charter", hidden: true } });
    expect(done).toHaveBeenLastCalledWith("Hiding “Town charter” on timelines.");
  });
});

describe("the timeline's years", () => {
  const fact = (tag: string, date: string): Fact => ({ id: 1, owner: { kind: "person", id: 1 }, tag, date_raw: date });
  it.each([
    ["born 1950, no death", [fact("BIRT", "1950")], { from: 1950, to: 2026 }],
    ["born 1900, no death", [fact("BIRT", "1900")], { from: 1900, to: 2000 }],
    ["christened, buried", [fact("CHR", "3 MAR 1801"), fact("BURI", "1870"), fact("BURI", "1869")], { from: 1801, to: 1869 }],
    ["a death before the birth", [fact("BIRT", "1900"), fact("DEAT", "1890")], { from: 1900, to: 1900 }],
    ["no start", [fact("DEAT", "1890")], null],
  ])("%s", (_what, facts, range) => {
    expect(timelineRange(facts, 2026)).toEqual(range);
  });
});
