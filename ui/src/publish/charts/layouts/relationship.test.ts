import { describe, expect, it } from "vitest";
import { built, chartOf } from "../../../testing/chartFixture";
import { reportData } from "../../../testing/reportFixture";
import { reducedFonts } from "../chartBuild";
import { defaultChartOptions } from "../chartOptions";
import { bloodTerm } from "../kinship";

// Grandparents 1 and 2 with children 3 and 4; 3 with 5 has 7, 4 with 6 has 8; 1 with 9 has 10
// (a half-sibling of 3 and 4); 11 is nobody's kin.
const family = reportData(
  [
    { id: 1, given: "Gus", sex: "M" },
    { id: 2, given: "Gert", sex: "F" },
    { id: 3, given: "Paul", sex: "M" },
    { id: 4, given: "Pia", sex: "F" },
    { id: 5, given: "Eve", sex: "F" },
    { id: 6, given: "Ian", sex: "M" },
    { id: 7, given: "Carl", sex: "M" },
    { id: 8, given: "Cora", sex: "F" },
    { id: 9, given: "Wanda", sex: "F" },
    { id: 10, given: "Hal", sex: "M" },
    { id: 11, given: "Stranger", sex: "M" },
  ],
  [
    { id: 100, partners: [1, 2], children: [3, 4] },
    { id: 101, partners: [3, 5], children: [7] },
    { id: 102, partners: [6, 4], children: [8] },
    { id: 103, partners: [1, 9], children: [10] },
  ],
);

const relation = (from: number, to: number, changes = {}) => built(chartOf(family, "relationship", { relationFrom: from, ...changes }, to));

describe("the relationship chart", () => {
  it.each([
    [7, 8, "Cora is the 1st cousin of Carl"],
    [8, 1, "Gus is the grandfather of Cora"],
    [1, 8, "Cora is the granddaughter of Gus"],
    [3, 10, "Hal is the half-brother of Paul"],
    [10, 8, "Cora is the half-niece of Hal"],
    [7, 7, "Carl is the same person as Carl"],
    [7, 11, "Stranger is not related to Carl"],
  ])("from %d to %d reads %j", (from, to, text) => {
    expect(relation(from, to).layout.headline).toBe(text);
  });

  it("puts the common ancestors at the top and the two lines in columns below, labelled", () => {
    const sheet = relation(7, 8).layout.sheets[0];
    const box = (id: number) => sheet.boxes.find((entry) => entry.personId === id)!;
    expect(sheet.boxes.map((entry) => entry.personId).sort((a, b) => a! - b!)).toEqual([1, 2, 3, 4, 7, 8]);
    expect(box(1).y).toBe(box(2).y);
    expect(box(3).y).toBe(box(4).y);
    expect(box(7).y).toBe(box(8).y);
    expect(box(3).y).toBeGreaterThan(box(1).y);
    expect(box(7).y).toBeGreaterThan(box(3).y);
    expect(box(3).x + box(3).width).toBeLessThan(box(4).x);
    expect(sheet.lines.some((line) => line.style === "dotted")).toBe(true);
    const labels = sheet.texts.map((text) => text.text);
    expect(labels).toEqual(expect.arrayContaining(["Grandfather", "Grandmother", "Father", "Same person", "Aunt", "1st cousin"]));
    expect(relation(7, 11).layout.sheets[0].boxes).toEqual([]);
  });

  it("writes the civil and canon degrees under the chart", () => {
    expect(relation(7, 8, { civilCanon: true }).layout.notes).toEqual(["Civil: 4    Canon: 2"]);
  });

  it("asks for Relation from when none is chosen", () => {
    expect(chartOf(family, "relationship", {}, 8)).toEqual({ message: "Choose the person to calculate the relationship from." });
  });
});

describe("kinship terms", () => {
  it.each([
    [0, 4, "M", "2nd great-grandson"],
    [3, 0, "U", "great-grandparent"],
    [1, 3, "F", "great-niece"],
    [3, 1, "U", "great-aunt/uncle"],
    [3, 5, "M", "2nd cousin 2x removed"],
  ])("up %d, down %d, %s: %s", (up, down, sex, term) => {
    expect(bloodTerm(up, down, false, sex)).toBe(term);
  });
});

describe("automatic font reduction", () => {
  it("multiplies every size, the base to a quarter point, and stops below 4.5", () => {
    const options = { ...defaultChartOptions("relationship"), fontSize: 9, fonts: { title: { size: 20 } } };
    expect(reducedFonts(options, 0.95)).toMatchObject({ fontSize: 8.5, fonts: { title: { size: 19 } } });
    expect(reducedFonts(options, 0.5)?.fontSize).toBe(4.5);
    expect(reducedFonts(options, 0.45)).toBeNull();
  });
});
