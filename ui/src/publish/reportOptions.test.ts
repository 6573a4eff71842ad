import { describe, expect, it } from "vitest";
import { NUMBER_RANGES, defaultOptions, readStoredOptions, settleNumberEntry } from "./reportOptions";

const YEAR = 2026;

describe("stored report options", () => {
  it.each([
    ["a value of the default's type", { fontSize: 12, title: "Mine", completed: false }, { fontSize: 12, title: "Mine", completed: false }],
    ["a value of another type", { fontSize: "12", completed: "no", title: 7 }, { fontSize: 9, completed: true, title: "" }],
    ["an unknown enumeration value", { orientation: "sideways", listType: "contacts" }, { orientation: "portrait", listType: "contacts" }],
    ["numbers clamped, whole ones rounded first", { margin: 5, generations: 3.6, startGeneration: -4, calendarYear: 12000 }, { margin: 2, generations: 4, startGeneration: 0, calendarYear: 9999 }],
    ["numbers that are not finite", { margin: Number.NaN, fontSize: null }, { margin: 0.75, fontSize: 9 }],
    ["texts cut to their limits", { indentChar: "-->", title: "x".repeat(2500) }, { indentChar: "--", title: "x".repeat(2000) }],
    ["divider unset unless boolean", { divider: "yes" }, { divider: null }],
    ["divider stored as a boolean", { divider: false }, { divider: false }],
  ])("takes %s as the Part says", (_, stored, expected) => {
    expect(readStoredOptions(stored, YEAR)).toEqual({ ...defaultOptions(YEAR), ...expected });
  });

  it("reads anything that is no record as the defaults", () => {
    for (const stored of [null, 3, "text", [1, 2]]) expect(readStoredOptions(stored, YEAR)).toEqual(defaultOptions(YEAR));
  });
});

describe("a number entry", () => {
  const year = NUMBER_RANGES.calendarYear!;
  it.each([
    ["1850", 2026, 1850],
    ["1", 2026, 1],
    ["185", 2026, 185],
    ["99999", 2026, 9999],
    ["0", 2026, 1],
    ["12.6", 2026, 13],
    ["", 1850, 1850],
    ["abc", 1850, 1850],
  ])("typed as %j settles on the rounded, clamped value", (typed, current, settled) => {
    expect(settleNumberEntry(typed, year, current)).toBe(settled);
  });

  it("keeps fractions where the option is not whole", () => {
    expect(settleNumberEntry("1.3", NUMBER_RANGES.margin!, 0.75)).toBe(1.3);
  });
});
