import { describe, expect, it } from "vitest";
import type { PersonSummary, SmartFilter } from "../backend/records";
import { listedPeople } from "./everyone";
import { duplicateName, findableNames, findPerson, lastNameFirst, manageLabel, nextTemporaryId, readGenerations, saveRequest } from "./filterLists";

const KINGS: SmartFilter = { id: 1, name: "Kings", color: "red", conditions: [{ kind: "all", include: true }] };
const QUEENS: SmartFilter = { id: 2, name: "Queens", color: null, conditions: [] };
const SAVED = [KINGS, QUEENS];

describe("saving a filter", () => {
  it("replaces a filter of the same name in other capitals, else adds one the store numbers", () => {
    const conditions = [{ kind: "descendants" as const, personId: 7 }];
    expect(saveRequest(SAVED, "KINGS", "blue", conditions)).toEqual({
      list: [{ ...KINGS, color: "blue", conditions }, QUEENS],
      label: "Edit 1 Filter(s)",
    });
    expect(saveRequest(SAVED, "Dukes", null, conditions)).toEqual({
      list: [...SAVED, { id: 0, name: "Dukes", color: null, conditions }],
      label: "Create Filter of Name Dukes",
    });
  });
});

describe("the manage dialog's changes", () => {
  it("names a duplicate with “ copy”, then “ copy 2”, whatever the capitals taken", () => {
    const first = duplicateName("Kings", SAVED);
    const once = [...SAVED, { ...KINGS, id: nextTemporaryId(SAVED), name: first }];
    const second = duplicateName("Kings", once);
    expect([first, second, nextTemporaryId(once)]).toEqual(["Kings copy", "Kings copy 2", -2]);
    expect(duplicateName("Kings", [...SAVED, { ...QUEENS, id: 5, name: "KINGS COPY" }])).toBe("Kings copy 2");
  });

  it.each([
    ["one deleted", [QUEENS], "Delete Filter of Name Kings"],
    ["one created", [...SAVED, { ...QUEENS, id: -1, name: "Queens copy" }], "Create Filter of Name Queens copy"],
    ["one renamed", [{ ...KINGS, name: "Monarchs" }, QUEENS], "Change Filter Name from Kings to Monarchs"],
    ["one recoloured", [{ ...KINGS, color: "blue" as const }, QUEENS], "Edit 1 Filter(s)"],
    ["one renamed and recoloured", [{ ...KINGS, name: "Monarchs", color: "blue" as const }, QUEENS], "Edit 1 Filter(s)"],
    ["one renamed, another recoloured", [{ ...KINGS, name: "Monarchs" }, { ...QUEENS, color: "pink" as const }], "Edit 2 Filter(s)"],
    ["one deleted, one created", [KINGS, { ...QUEENS, id: -1, name: "New" }], "Edit 2 Filter(s)"],
  ])("labels %s", (_, edited, label) => {
    expect(manageLabel(SAVED, edited as SmartFilter[])).toBe(label);
  });
});

describe("people in the filter editor", () => {
  it.each([
    ["Victoria Alexandrina Hanover", "Hanover, Victoria Alexandrina"],
    ["Victoria", "Victoria"],
    ["  ", "(unnamed)"],
  ])("shows %j as %j", (name, shown) => {
    expect(lastNameFirst(name)).toBe(shown);
  });

  it("finds the next and the previous match either way round, wrapping", () => {
    const people: PersonSummary[] = ["Anne Stuart", "George Hanover", "Mary Stuart", "Sophia Hanover"].map((display_name, id) => ({ id, display_name }));
    const names = findableNames(listedPeople(people));
    expect([findPerson(names, "stuart", -1, 1), findPerson(names, "stuart", 0, 1), findPerson(names, "stuart", 2, 1), findPerson(names, "stuart", 0, -1)]).toEqual([0, 2, 0, 2]);
    expect([findPerson(names, "hanover, s", -1, 1), findPerson(names, "george h", -1, 1), findPerson(names, "Tudor", -1, 1)]).toEqual([3, 1, -1]);
  });

  it.each([
    ["12", 12],
    ["2.7", 2],
    ["0", 1],
    ["-4", 1],
    ["5000", 999],
    ["", 1],
    ["many", 1],
  ])("reads the generations %j as %d", (text, value) => {
    expect(readGenerations(text)).toBe(value);
  });
});
