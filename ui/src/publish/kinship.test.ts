import { describe, expect, it } from "vitest";
import { ID, familyData } from "../testing/familyFixture";
import { build } from "../testing/reportFixture";
import { pathTerm, type Sex } from "./kinship";

// The Kinship Report's rows as name and terms (and the degrees when shown).
function kinship(primary: number, changes = {}) {
  const block = build(familyData(), "kinship", changes, primary).model.blocks[0];
  return new Map(block.type === "table" ? block.rows.map((row) => [row.cells[0], row.cells.slice(2)]) : []);
}

describe("kinship terms from Gus", () => {
  const rows = kinship(ID.gus, { civilCanon: true });
  it.each([
    ["Gus Kos", "Self", "0", "0"],
    ["Carl Kos", "Father", "1", "1"],
    ["Erin Lis", "Mother", "1", "1"],
    ["Adam Kos", "Paternal grandfather", "2", "2"],
    ["Gwen Lis", "Maternal grandmother", "2", "2"],
    ["Hana Kos", "Sister", "2", "1"],
    ["Ivan Kos", "Half brother", "2", "1"],
    ["Dora Kos", "Aunt", "3", "2"],
    ["Lena Bak", "Paternal 1st cousin", "4", "2"],
    ["Quin Sun", "1st cousin 1x removed", "5", "3"],
    ["Tia Sun", "1st cousin 2x removed", "6", "4"],
    ["Nora Kos", "Daughter", "1", "1"],
    ["Sam Gaj", "Grandson", "2", "2"],
    ["Zed Wro", "Nephew", "3", "2"],
    ["Mia Wro", "Wife", "", ""],
    ["Vera Wro", "Mother-in-law", "", ""],
    ["Walt Wro", "Brother-in-law", "", ""],
    ["Rob Gaj", "Son-in-law", "", ""],
    ["Fay Mak", "Stepmother", "", ""],
    ["Jill Mak", "Stepsister", "", ""],
    ["Ken Bak", "Husband of aunt", "", ""],
    ["Pete Sun", "Husband of paternal 1st cousin", "", ""],
    ["Xena Wro", "Half niece of wife", "", ""],
  ])("%s: %s", (name, term, civil, canon) => {
    expect(rows.get(name)).toEqual([term, civil, canon]);
  });

  it("leaves the unrelated out unless asked, then names them unrelated", () => {
    expect(rows.has("Olaf Mak")).toBe(false);
    expect(kinship(ID.gus, { showUnrelated: true }).get("Olaf Mak")).toEqual(["unrelated"]);
  });

  it("stops at the first group of terms unless all relationships are shown", () => {
    expect(kinship(ID.gus, { allRelationships: true }).get("Zed Wro")).toEqual(["Nephew\nHalf nephew of wife"]);
    expect(kinship(ID.gus, { allRelationships: true }).get("Walt Wro")).toEqual(["Brother-in-law\nHusband of sister"]);
  });
});

describe("kinship terms from elsewhere in the family", () => {
  it.each([
    [ID.carl, "Jill Mak", "Stepdaughter"],
    [ID.carl, "Yuri Mak", "Step grandson"],
    [ID.carl, "Ivan Kos", "Son"],
    [ID.jill, "Carl Kos", "Stepfather"],
    [ID.jill, "Adam Kos", "Step grandfather"],
    [ID.jill, "Dora Kos", "Step aunt"],
    [ID.jill, "Gus Kos", "Stepbrother"],
    [ID.jill, "Ivan Kos", "Half brother"],
    [ID.nora, "Quin Sun", "2nd cousin"],
    [ID.nora, "Tia Sun", "2nd cousin 1x removed"],
    [ID.nora, "Adam Kos", "Great grandfather"],
    [ID.sam, "Adam Kos", "2nd great grandfather"],
    [ID.sam, "Dora Kos", "2nd great aunt"],
    [ID.nora, "Dora Kos", "Great-aunt"],
    [ID.lena, "Nora Kos", "1st cousin 1x removed"],
    [ID.dora, "Sam Gaj", "Great grand nephew"],
    [ID.ivan, "Nora Kos", "Half niece"],
    [ID.nora, "Ivan Kos", "Half uncle"],
    [ID.sam, "Ivan Kos", "Half great uncle"],
  ])("from %i, %s is %s", (primary, name, term) => {
    expect(kinship(primary).get(name)?.[0]).toBe(term);
  });

  it("sorts by kinship distance, then by name", () => {
    const block = build(familyData(), "kinship", { sortByKinship: true }, ID.gus).model.blocks[0];
    const names = block.type === "table" ? block.rows.map((row) => row.cells[0]) : [];
    expect(names.slice(0, 4)).toEqual(["Gus Kos", "Mia Wro", "Carl Kos", "Nora Kos"]);
    expect(names.indexOf("Tia Sun")).toBeGreaterThan(names.indexOf("Lena Bak"));
  });
});

describe("the words of a blood path", () => {
  const term = (up: number, down: number, sex: Sex = "M", half = false, side: "paternal" | "maternal" | null = null) => pathTerm({ up, down, half, side }, sex);
  it.each([
    [term(13, 0), "11th great grandfather"],
    [term(14, 0, "F"), "12th great grandmother"],
    [term(15, 0, "U"), "13th great grandparent"],
    [term(23, 0), "21st great grandfather"],
    [term(2, 0, "U", false, "paternal"), "grandparent"],
    [term(0, 3, "U"), "great grandchild"],
    [term(1, 2, "U"), "child of sibling"],
    [term(1, 3, "U"), "grandchild of sibling"],
    [term(1, 4, "U"), "great grandchild of sibling"],
    [term(2, 1, "U", false, "maternal"), "sibling of mother"],
    [term(3, 1, "U"), "sibling of grandparent"],
    [term(4, 1, "U"), "sibling of great grandparent"],
    [term(4, 1, "F"), "2nd great aunt"],
    [term(2, 2, "F", true, "paternal"), "half 1st cousin"],
    [term(3, 2, "F", false, "paternal"), "1st cousin 1x removed"],
    [term(12, 12), "11th cousin"],
  ])("%s", (written, expected) => {
    expect(written).toBe(expected);
  });
});
