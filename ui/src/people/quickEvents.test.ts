import { describe, expect, it } from "vitest";
import { shownTags } from "./QuickEvents";

describe("the quick editor's event types", () => {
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
