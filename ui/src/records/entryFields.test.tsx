// @vitest-environment happy-dom
import { act, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, pending, reply, settle } from "../testing/fakeShell";
import { cleanUpPage, changeValue, pressKey, renderUi, user } from "../testing/render";

afterEach(async () => {
  vi.useRealTimers();
  await cleanUpPage();
});

function preferences(values: Record<string, unknown>) {
  localStorage.setItem("kivora-preferences", JSON.stringify(values));
}

// A field under test with its value kept by the test, as a form keeps it.
async function mount(kind: "date" | "place", initial = "", extra: Record<string, unknown> = {}) {
  const fake = installFakeShell();
  const { DateField } = await import("./DateField");
  const { PlaceField } = await import("./PlaceField");
  const commits: string[] = [];
  let replace: (text: string) => void = () => {};
  function Host() {
    const [value, setValue] = useState(initial);
    replace = setValue;
    const Field = kind === "date" ? DateField : PlaceField;
    return <Field label="Entry" value={value} onChange={setValue} onCommit={(text) => commits.push(text)} onCancel={() => {}} {...extra} />;
  }
  const rendered = await renderUi(<Host />);
  const input = () => rendered.container.querySelector<HTMLInputElement>("input")!;
  const status = () => [...rendered.container.querySelectorAll("[role=status],[role=alert]")].map((line) => line.textContent);
  const type = (text: string) => user(() => changeValue(input(), text));
  const leave = () => user(() => void input().dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
  const focus = () => user(() => void input().dispatchEvent(new FocusEvent("focusin", { bubbles: true })));
  return { fake, commits, input, status, type, leave, focus, container: rendered.container, replace: (text: string) => user(() => replace(text)) };
}

describe("the date field", () => {
  it("shows a checked date in the display form and commits it; a refused one commits nothing", async () => {
    const field = await mount("date");
    await field.focus();
    await field.type(" 4 dec 1920 ");
    await field.leave();
    const asked = await reply(field.fake, "date_check", { normalized: "4 DEC 1920", error: null, notes: ["Read as day, month, year."] });
    expect(asked.args).toEqual({ text: "4 dec 1920", monthFirst: false, doubleCutoff: 1752 });
    expect(field.input().value).toBe("04 Dec 1920");
    expect(field.commits).toEqual(["04 Dec 1920"]);
    expect(field.status()).toEqual(["ℹ Read as day, month, year."]);

    await field.type("31 Feb 1900");
    await field.leave();
    const refusal = '"31 Feb 1900" is not a valid calendar date. Enter a date as day, month and year.';
    await reply(field.fake, "date_check", { normalized: null, error: refusal, notes: [] });
    expect(field.status()).toEqual([refusal]);
    expect(field.commits).toEqual(["04 Dec 1920"]);
  });

  it("passes the cutoff only for a changed text, and commits the trimmed text when the check fails", async () => {
    preferences({ "dates.inputOrder": "mdy" });
    const field = await mount("date", "1 Mar 1700");
    await field.focus();
    await field.leave();
    expect(pending(field.fake, "date_check").args).toEqual({ text: "1 Mar 1700", monthFirst: true, doubleCutoff: null });
    await field.type(" 3/1/1700 ");
    await field.leave();
    await reply(field.fake, "date_check", "no tree is open", true);
    expect(field.commits).toEqual(["3/1/1700"]);
    expect(field.status()).toEqual([]);
    // Only blanks: emptied and committed without a check.
    await field.type("   ");
    await field.leave();
    expect(field.input().value).toBe("");
    expect(field.commits.at(-1)).toBe("");
    expect(field.fake.calls).toHaveLength(0);
  });

  it("drops a reply overtaken by typing, and commits one for a value replaced from outside without showing it", async () => {
    const field = await mount("date");
    await field.type("1900");
    await field.leave();
    const first = pending(field.fake, "date_check");
    await field.type("1901");
    await act(async () => {
      first.resolve({ normalized: "1900", error: null, notes: [] });
      await settle();
    });
    expect(field.commits).toEqual([]);
    expect(field.input().value).toBe("1901");

    await field.leave();
    const second = pending(field.fake, "date_check");
    await field.replace("1850");
    await act(async () => {
      second.resolve({ normalized: "ABT 1901", error: null, notes: [] });
      await settle();
    });
    expect(field.input().value).toBe("1850");
    expect(field.commits).toEqual(["Abt. 1901"]);
  });
});

describe("the place field", () => {
  const denmark = [
    { name: "Copenhagen, Denmark", source: "tree", id: 4, country_code: "DK" },
    { name: "Denmark", source: "country", id: null, country_code: "DK" },
  ];

  it("offers suggestions after a pause and takes a clicked one over the check that leaving starts", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const field = await mount("place");
    await field.type("C");
    await act(async () => vi.advanceTimersByTime(200));
    expect(field.fake.calls).toHaveLength(0);
    await field.type("Co");
    await act(async () => vi.advanceTimersByTime(179));
    expect(field.fake.calls).toHaveLength(0);
    await act(async () => vi.advanceTimersByTime(1));
    expect((await reply(field.fake, "place_suggestions", denmark)).args).toEqual({ query: "Co" });
    const options = [...field.container.querySelectorAll("[role=option]")].map((option) => option.textContent);
    expect(options).toEqual(["Copenhagen, DenmarkAlready in this tree · DK", "DenmarkCountry gazetteer · DK"]);

    await field.leave();
    await act(async () => vi.advanceTimersByTime(100));
    await user(() => field.container.querySelectorAll<HTMLElement>("[role=option]")[1].click());
    await act(async () => vi.advanceTimersByTime(500));
    expect(field.fake.calls).toHaveLength(0);
    expect(field.commits).toEqual(["Denmark"]);
    expect(field.input().value).toBe("Denmark");
    expect(field.status()).toEqual(["✓ Country recognised (DK)"]);
  });

  it("checks nothing when the focus comes back before the wait ends", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const field = await mount("place");
    await field.leave();
    await act(async () => vi.advanceTimersByTime(100));
    await field.focus();
    await act(async () => vi.advanceTimersByTime(500));
    expect(field.fake.calls).toHaveLength(0);
    expect(field.commits).toEqual([]);
  });

  it("picks by keys: Arrow Down enters the list, Enter takes the entry", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const field = await mount("place");
    await field.type("Co");
    await act(async () => vi.advanceTimersByTime(180));
    await reply(field.fake, "place_suggestions", denmark);
    await user(() => pressKey(field.input(), "ArrowDown"));
    expect(field.input().getAttribute("aria-activedescendant")).toBe(field.container.querySelector("[role=option]")!.id);
    await user(() => pressKey(field.input(), "Enter"));
    expect(field.commits).toEqual(["Copenhagen, Denmark"]);
    expect(field.status()).toEqual(["✓ Already in this tree"]);
    expect(field.container.querySelector("[role=listbox]")).toBeNull();
  });

  it.each([
    ["an unquiet field gives the country hint", false, " Copenhagen ,Denmark ", { normalized: "Copenhagen, Denmark", country_code: "DK", error: null }, "Copenhagen, Denmark", ["✓ Country recognised (DK); town and region not verified"]],
    ["a quiet field gives none", true, "Denmark", { normalized: "Denmark", country_code: "DK", error: null }, "Denmark", []],
    ["an unknown country is marked, also in a quiet field", true, "Atlantis", { normalized: "Atlantis", country_code: null, error: null }, "Atlantis", ["? Place not recognized"]],
  ])("checks a text on leaving: %s", async (_what, quiet, typed, answer, shown, status) => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    preferences({ "general.fastfields.place": false });
    const field = await mount("place", "", { quiet });
    await field.type(typed);
    await field.leave();
    await act(async () => vi.advanceTimersByTime(150));
    expect((await reply(field.fake, "place_check", answer)).args).toEqual({ text: typed.trim() });
    expect(field.input().value).toBe(shown);
    expect(field.commits).toEqual([shown]);
    expect(field.status()).toEqual(status);
  });

  it("without place checks commits as typed and suggests only the tree's places", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    preferences({ "general.checkPlaceNames": false });
    const field = await mount("place");
    await field.type("Co");
    await act(async () => vi.advanceTimersByTime(180));
    await reply(field.fake, "place_suggestions", denmark);
    expect(field.container.querySelectorAll("[role=option]")).toHaveLength(1);
    await field.type("Odense ");
    await user(() => pressKey(field.input(), "Enter"));
    expect(field.commits).toEqual(["Odense"]);
    expect(field.fake.calls.map((call) => call.command)).toEqual([]);
  });
});
