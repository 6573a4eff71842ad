import { describe, expect, it } from "vitest";
import { dateRequest, differenceLines, fromAgeLines, type DateDifference, type DateEntry } from "./dateCalculator";

const entry = (change: Partial<DateEntry>): DateEntry => ({ mode: "difference", first: "1 Jan 1900", second: "", years: "", months: "", days: "", ...change });

describe("the date calculator's requests", () => {
  it.each([
    ["a difference", entry({ second: "3/4/1950" }), true, { command: "tools_date_difference", args: { first: "1 Jan 1900", second: "3/4/1950", monthFirst: true } }],
    ["a difference without its second date", entry({ second: " " }), false, null],
    ["a birth from a full age", entry({ mode: "birth", years: "30", months: "2", days: "0" }), false, { command: "tools_date_from_age", args: { date: "1 Jan 1900", years: 30, months: 2, days: 0, direction: "birth", monthFirst: false } }],
    ["an event from years alone", entry({ mode: "event", years: "5" }), false, { command: "tools_date_from_age", args: { date: "1 Jan 1900", years: 5, months: null, days: null, direction: "event", monthFirst: false } }],
    ["an age without years", entry({ mode: "event", months: "5" }), false, null],
    ["a blank first date", entry({ first: "", second: "1950" }), false, null],
  ])("%s", (_case, given, monthFirst, expected) => {
    expect(dateRequest(given, monthFirst)).toEqual(expected);
  });
});

const difference = (change: Partial<DateDifference>): DateDifference => ({ exact: false, approximate: false, reversed: false, from: "1900", to: "1 Mar 1950", text: "About 50 years", ...change });
const span = (years: number, months: number, days: number) => ({ years, months, days });

describe("the date calculator's sentences", () => {
  it.each([
    ["an exact difference", difference({ exact: true, min: span(1, 0, 0) }), ["From 1900 to 1 Mar 1950."]],
    ["a reversed range", difference({ reversed: true, min: span(49, 2, 0), max: span(50, 2, 0) }), ["From 1900 to 1 Mar 1950 (the second date is earlier).", "Between 49 years, 2 months, 0 days and 50 years, 2 months, 0 days."]],
    ["an open end", difference({ min: span(1, 1, 1) }), ["From 1900 to 1 Mar 1950.", "At least 1 year, 1 month, 1 day."]],
    ["an open start", difference({ max: span(1200, 0, 2) }), ["From 1900 to 1 Mar 1950.", "At most 1,200 years, 0 months, 2 days."]],
  ])("reads %s", (_case, reply, lines) => {
    expect(differenceLines(reply)).toEqual(lines);
  });

  it("shows an exact age's range and an inexact one's estimate over its range", () => {
    expect(fromAgeLines({ exact: true, range: "3 May 1870", estimate: "3 May 1870" })).toEqual({ headline: "3 May 1870", lines: [] });
    expect(fromAgeLines({ exact: false, range: "1869–1870", estimate: "Abt. 1870" })).toEqual({ headline: "Abt. 1870", lines: ["Range: 1869–1870"] });
  });
});
