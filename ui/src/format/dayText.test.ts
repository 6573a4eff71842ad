import { describe, expect, it } from "vitest";
import { localToday } from "./dayText";

describe("today as a stored date", () => {
  it.each([
    [new Date(2026, 0, 5, 23, 30), "2026-01-05"],
    [new Date(2026, 0, 5, 23, 59), "2026-01-05"],
  ])("reads %s from the local calendar as %s", (now, stored) => {
    expect(localToday(now)).toBe(stored);
  });
});
