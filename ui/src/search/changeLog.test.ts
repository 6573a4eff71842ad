import { describe, expect, it } from "vitest";
import type { ChangeLogEntry } from "../backend/records";
import { changeText, changeTime, filterChanges } from "./changeLog";

const entry = (action: string, label: string, person_name = ""): ChangeLogEntry => ({ id: 1, timestamp: "2026-01-01 00:00:00", action, label, person_id: null, person_name });

describe("a change's text", () => {
  it.each([
    ["edit", "Rename tag", "Rename tag"],
    ["undo", "Rename tag", "Undid: Rename tag"],
    ["undo", "Rename and recolour tag", "Undid: Rename and recolour tag"],
    ["redo", "Add media", "Redid: Add media"],
    ["undo", "Add media", "Undid: Add media"],
    ["edit", "", "Edit"],
    ["undo", "", "Undid: Edit"],
  ])("%s of “%s” reads “%s”", (action, label, text) => {
    expect(changeText(entry(action, label))).toBe(text);
  });
});

describe("the change filter", () => {
  const rows = [entry("edit", "Rename person", "Anne Boleyn"), entry("undo", "Add media", "Henry Tudor"), entry("edit", "Delete note")];
  it.each([
    ["", 3],
    ["  ", 3],
    [" boleyn ", 1],
    ["UNDID: add", 1],
    ["person anne", 1],
    ["Tudor", 1],
    ["note henry", 0],
  ])("“%s” keeps %i rows", (filter, kept) => {
    expect(filterChanges(rows, filter)).toHaveLength(kept);
  });
});

describe("a change's local time", () => {
  it.each([
    ["America/New_York", { date: "Mar 1, 2026", dateTime: "3/1/2026, 6:30:00 PM" }],
    ["Asia/Tokyo", { date: "Mar 2, 2026", dateTime: "3/2/2026, 8:30:00 AM" }],
  ])("reads the stored time as UTC and shows it in %s", (zone, shown) => {
    expect(changeTime("2026-03-01 23:30:00", "en-US", zone)).toEqual(shown);
  });

  it.each(["yesterday", "2026-02-30 10:00:00", "2026-03-01T23:30:00Z", ""])("leaves “%s” unread", (text) => {
    expect(changeTime(text, "en-US", "UTC")).toBeNull();
  });
});
