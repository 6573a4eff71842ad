// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, pending, reply } from "../testing/fakeShell";
import { cleanUpPage, changeValue, renderUi, user } from "../testing/render";
import type { Fact, PersonRecord } from "./model";
import { ageAt, dateOrder, factEvent, trackPosition } from "./timeline";

afterEach(cleanUpPage);

const fact = (id: number, tag: string, date: string, extra: Partial<Fact> = {}): Fact => ({ id, owner: { kind: "person", id: 1 }, tag, date_raw: date, ...extra });

describe("the timeline's order and ages", () => {
  it.each([
    ["day, month and year", "4 DEC 1920", 19201204],
    ["a month with more letters and a stop", "Sept. 1850", 18500900],
    ["a qualified year", "ABT 1870", 18700000],
    ["a range begins with its first year", "BET 1900 AND 1910", 19000000],
  ])("%s", (_what, date, order) => {
    expect(dateOrder(date)).toBe(order);
  });

  it("sorts an undated text after every dated one", () => {
    expect(dateOrder("unknown")).toBeGreaterThan(dateOrder("9999"));
  });

  it.each([
    ["exact, before the birthday", "10 MAR 1900", "9 MAR 1950", "49"],
    ["exact, on the birthday", "10 MAR 1900", "10 MAR 1950", "50"],
    ["about, when the event has only a year", "10 MAR 1900", "ABT 1950", "about 50"],
    ["about, when the birth has only a year", "1900", "10 MAR 1950", "about 50"],
    ["nothing before the birth", "1900", "1899", ""],
    ["nothing for an undated birth", "unknown", "1950", ""],
  ])("%s", (_what, birth, date, age) => {
    expect(ageAt(birth, factEvent(fact(2, "RESI", date)))).toBe(age);
  });

  it("puts a lone year in the middle of the track", () => {
    expect([trackPosition(1900, 1900, 1900), trackPosition(1925, 1900, 2000)]).toEqual([0.5, 0.25]);
  });
});

const ANNA: PersonRecord = {
  id: 1,
  names: [{ given: "Anna", surname: "Berg", preferred: true }],
  facts: [
    fact(10, "DEAT", "1960"),
    fact(11, "BIRT", "2 MAY 1900", { preferred: true }),
    fact(12, "RESI", "BET 1920 AND 1930", { name: "Residence", place: "Oslo", description: "With her aunt" }),
    fact(13, "OCCU", "", { description: "Smith" }),
  ],
  spouses: [],
};

async function open() {
  const fake = installFakeShell();
  const { PersonTimeline } = await import("./PersonTimeline");
  const view = await renderUi(<PersonTimeline person={ANNA} revision={1} />);
  const section = document.querySelector<HTMLElement>("section[aria-label=Timeline]")!;
  const rows = () => [...section.querySelectorAll("tbody tr")].map((row) => [...row.querySelectorAll("td")].map((cell) => cell.textContent));
  return { fake, view, section, rows, PersonTimeline };
}

describe("the person's timeline", () => {
  it("asks for the historical events of the person's years and shows them in time order", async () => {
    const view = await open();
    expect(pending(view.fake, "historical_events_within").args).toEqual({ from: 1900, to: 1960 });
    await view.view.rerender(<view.PersonTimeline person={ANNA} revision={2} />);
    await reply(view.fake, "historical_events_within", [{ id: 4, name: "Great War", start_year: 1914, end_year: 1918, place: "Europe", hidden: false }]);
    expect(view.section.querySelector("h3")?.textContent).toBe("Timeline — Anna Berg");
    expect(view.section.querySelector(".timeline-count")?.textContent).toBe("4 events · 1900–1960");
    expect(view.rows()).toEqual([
      ["1900", "0", "Birth", "02 May 1900"],
      ["1914", "about 14", "Great War", "1914–1918 — Europe (range)"],
      ["1920", "about 20", "ResidenceWith her aunt", expect.stringMatching(/1920.*1930 — Oslo \(range\)$/)],
      ["1960", "about 60", "Death", "1960"],
    ]);
    const dots = [...view.section.querySelectorAll<HTMLButtonElement>(".timeline-dot")];
    expect(dots.map((dot) => [dot.style.left, dot.title])).toEqual([
      ["0%", "02 May 1900: Birth"],
      [`${(14 / 60) * 100}%`, "1914–1918: Great War"],
      [`${(20 / 60) * 100}%`, expect.stringContaining(": Residence")],
      ["100%", "1960: Death"],
    ]);
    await user(() => dots[3].click());
    expect(view.section.querySelector(".timeline-chosen td:nth-child(3)")?.textContent).toBe("Death");
  });

  it("filters by event name or tag, and the switch hides historical events and is kept", async () => {
    const view = await open();
    await reply(view.fake, "historical_events_within", [{ id: 4, name: "Great War", start_year: 1914, end_year: null, place: "", hidden: false }]);
    const filter = view.section.querySelector<HTMLInputElement>("input[aria-label='Filter by event type']")!;
    await user(() => changeValue(filter, "deat"));
    expect(view.rows().map((row) => row[2])).toEqual(["Death"]);
    await user(() => changeValue(filter, "christening"));
    expect(view.section.textContent).toContain("No events match this filter.");
    await user(() => changeValue(filter, ""));
    await user(() => view.section.querySelector<HTMLInputElement>("input[type=checkbox]")!.click());
    expect(localStorage.getItem("kivora-timeline-history")).toBe("0");
    expect(view.rows().map((row) => row[2])).toEqual(["Birth", "ResidenceWith her aunt", "Death"]);
    expect(view.fake.calls).toHaveLength(0);
  });
});
