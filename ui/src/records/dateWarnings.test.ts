import { describe, expect, it } from "vitest";
import { dateWarnings, type WarningLimits } from "./dateWarnings";
import type { PersonRecord } from "./model";

const LIMITS: WarningLimits = { unlikelyDates: true, nonCritical: true, maxAge: 120, minParentAge: 13, maxMotherAge: 60, maxFatherAge: 80, minMarriageAge: 13 };

const fact = (id: number, tag: string, date: string, preferred = false) => ({ id, tag, owner: { kind: "person", id: 1 }, date_raw: date, preferred });

// Anna, born 1900 and died 1960, daughter of Mary (1880–1950) and John (1870–1925), mother of
// Carl (1925) and of an adopted child born 1890.
const ANNA: PersonRecord = {
  id: 1,
  sex: "Female",
  names: [{ given: "Anna", surname: "Berg", preferred: true }],
  facts: [fact(10, "BIRT", "1900"), fact(11, "DEAT", "1960"), fact(12, "MARR", "1920"), fact(13, "BURI", "1960")],
  parents: [
    { relationship_id: 5, nature: "Birth", person: { id: 2, display_name: "Mary Berg", sex: "Female", birth: "1880", death: "1950" } },
    { relationship_id: 5, person: { id: 3, display_name: "", sex: "Male", birth: "1870", death: "1925" } },
  ],
  children: [
    { relationship_id: 6, person: { id: 4, display_name: "Carl Berg", birth: "12 MAR 1925" } },
    { relationship_id: 6, nature: "adopted", person: { id: 5, display_name: "Ida", birth: "1890" } },
  ],
};

function warn(tag: string, factId: number | null, dateText: string, limits: Partial<WarningLimits> = {}, person: PersonRecord = ANNA) {
  return dateWarnings({ tag, factId, dateText, person, limits: { ...LIMITS, ...limits }, currentYear: 2026, spouse: { id: 9, display_name: "Per", birth: "1908", death: "1915" } });
}

describe("date warnings", () => {
  it.each([
    ["a sound birth", "BIRT", 10, "4 Dec 1901", {}, []],
    ["a text without a year", "BIRT", 10, "abt spring", {}, []],
    ["a year of five digits counts its last four", "BIRT", 10, "12345", {}, ["The date is in the future.", "The birth date occurs after the death date.", "The birth date occurred after his/her mother (Mary Berg) was 60.", "The birth date occurred after his/her mother (Mary Berg) died.", "The birth date occurred after his/her father was 80.", "The birth date occurred more than one year after his/her father died.", "Carl Berg was born before this person."]],
    ["a birth before the mother's", "BIRT", 10, "1870", {}, ["The birth date occurred before his/her mother (Mary Berg) was born.", "The birth date occurred before his/her father was 13."]],
    ["the mother too old, the father dead two years", "BIRT", 10, "1942", {}, ["The birth date occurred after his/her mother (Mary Berg) was 60.", "The birth date occurred more than one year after his/her father died.", "Carl Berg was born before this person."]],
    ["the same with the second group off", "BIRT", 10, "1942", { nonCritical: false }, []],
    ["a lower mother limit, in the first group's absence", "BIRT", 10, "1921", { unlikelyDates: false, maxMotherAge: 40 }, ["The birth date occurred after his/her mother (Mary Berg) was 40.", "Carl Berg was born before this person was 13."]],
    ["a long life at a lower maximum age", "DEAT", 11, "2001", { maxAge: 100 }, ["The age at death is greater than 100."]],
    ["a death before the birth and before a child", "DEAT", 11, "1899", {}, ["The death date occurs before the birth date.", "Carl Berg was born after this person died."]],
    ["a marriage too young, to a spouse too young", "MARR", 12, "1910", {}, ["Individual was married before the age of 13.", "Individual married a spouse who wasn't yet 13."]],
    ["a marriage after the spouse's death, the spouse's age off", "MARR", 12, "1916", { minMarriageAge: 5 }, ["The marriage occurred after the spouse's death."]],
    ["a burial before the death and the birth", "BURI", 13, "1899", {}, ["The burial date occurred before his/her death.", "The date occurred before individual's birth date."]],
    ["an occupation in the future", "OCCU", null, "2030", {}, ["The date is in the future."]],
  ])("%s", (_what, tag, factId, text, limits, expected) => {
    expect(warn(tag, factId, text, limits)).toEqual(expected);
  });

  it("takes the life years from the preferred fact of each kind, else the first", () => {
    const twice: PersonRecord = { ...ANNA, parents: [], children: [], facts: [fact(10, "BIRT", "1900"), fact(14, "BIRT", "1850", true), fact(11, "DEAT", "1960")] };
    expect(warn("DEAT", 11, "1960", { maxAge: 100 }, twice)).toEqual(["The age at death is greater than 100."]);
    expect(warn("OCCU", null, "1860", {}, twice)).toEqual([]);
    expect(warn("OCCU", null, "1860", {}, ANNA)).toEqual(["The date occurred before individual's birth date."]);
  });
});
