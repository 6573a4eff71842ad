import { describe, expect, it } from "vitest";
import type { PersonMarks } from "../backend/records";
import { markViews, marksText } from "./filterColors";

const reason = (before: string, name: string, after: string, persons: number) => ({ before, personId: 9, name, after, own: before === "", persons });

describe("colour marks", () => {
  it("tells each colour on a line, purple as Violet, with the people each code colours", () => {
    const marks: PersonMarks["marks"] = [
      { color: "red", reasons: [reason("Ancestors of ", "Anne Stuart", " (All ancestors of this person - 1 color)", 12), reason("", "Mary", "", 1)] },
      { color: "purple", reasons: [reason("Descendants of ", "George", "", 3)] },
    ];
    expect(marksText(marks)).toBe("Red: Ancestors of Anne Stuart (All ancestors of this person - 1 color) (12 Persons); Mary (1 Person)\nViolet: Descendants of George (3 Persons)");
  });

  it("adds the saved filters' colours, each colour once", () => {
    const views = markViews([{ id: 1, marks: [{ color: "red", reasons: [reason("", "A", "", 1)] }] }], [
      { id: 1, colors: ["red", "blue"] },
      { id: 2, colors: ["green"] },
    ]);
    expect([views.get(1)?.colors, views.get(2)]).toEqual([["red", "blue"], { colors: ["green"], text: "" }]);
  });
});
