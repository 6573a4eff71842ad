import { describe, expect, it } from "vitest";
import { DEFAULT_INFO_PANE, infoPaneValue, readInfoPane, shownTags } from "./infoPane";

describe("the quick editor's customised facts", () => {
  it.each([
    ["nothing stored", null, DEFAULT_INFO_PANE],
    ["not JSON", "{oops", DEFAULT_INFO_PANE],
    ["Marriage among the person's facts", '{"individual":["MARR","OCCU"],"shared":[]}', { individual: ["BIRT", "DEAT", "OCCU"], shared: ["MARR"] }],
    ["repeats, the name, the sex and non-texts", '{"individual":["OCCU","DEAT","OCCU","NAME","SEX",4],"shared":["DIV","BIRT","MARR"]}', { individual: ["BIRT", "OCCU", "DEAT"], shared: ["DIV", "MARR"] }],
  ])("reads %s", (_, stored, wanted) => {
    expect(readInfoPane(stored)).toEqual(wanted);
  });

  it("is removed at the default and keeps the order chosen otherwise", () => {
    expect(infoPaneValue(readInfoPane('{"individual":["BIRT","DEAT"],"shared":["MARR"]}'))).toBeNull();
    expect(infoPaneValue({ individual: ["DEAT", "BIRT"], shared: ["MARR"] })).toBe('{"individual":["DEAT","BIRT"],"shared":["MARR"]}');
  });

  it("shows only fixed tags and the tree's types of the list's class", () => {
    const types = [
      { tag: "OCCU", name: "Occupation", class: "person_attribute" },
      { tag: "DIV", name: "Divorce", class: "couple_event" },
    ];
    const pane = { individual: ["BIRT", "DEAT", "OCCU", "DIV", "GONE"], shared: ["MARR", "OCCU", "DIV"] };
    expect([shownTags(pane, "individual", types), shownTags(pane, "shared", types)]).toEqual([
      ["BIRT", "DEAT", "OCCU"],
      ["MARR", "DIV"],
    ]);
  });
});
