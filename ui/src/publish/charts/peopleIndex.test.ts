import { describe, expect, it } from "vitest";
import { DEFAULT_DATE_PREFERENCES } from "../../format/dateDisplay";
import { CURRENT_YEAR, fact, reportData } from "../../testing/reportFixture";
import { buildPeopleIndex, lifeYears } from "./peopleIndex";

describe("the people index", () => {
  it("fills the mother place from the mother side or a woman on no side, the father place otherwise", () => {
    const data = reportData(
      [
        { id: 1, given: "Kid" },
        { id: 2, given: "Ma", sex: "F" },
        { id: 3, given: "Pa", sex: "M" },
        { id: 4, given: "Aunt", sex: "Female" },
        { id: 5, given: "Solo", sex: "M" },
      ],
      [
        { id: 10, partners: [3, 2], children: [1] },
        { id: 11, partners: [null, 5], children: [1] },
        { id: 12, partners: [null, null], children: [1] },
      ],
      { preferred_parents: [{ child_id: 1, relationship_id: 11 }] },
    );
    // Aunt is linked as a parent of the third set without being one of its partners.
    data.people[0].parents!.push({ person: { id: 4 }, relationship_id: 12 });
    const index = buildPeopleIndex({ data, includePrivate: false, privatizeLiving: false, currentYear: CURRENT_YEAR, prefs: DEFAULT_DATE_PREFERENCES });
    const kid = index.people.get(1)!;
    expect(kid.parentSets).toEqual([
      { coupleId: 10, father: 3, mother: 2 },
      { coupleId: 11, father: null, mother: 5 },
      { coupleId: 12, father: null, mother: 4 },
    ]);
    expect(kid.preferredSet?.coupleId).toBe(11);
    expect(index.people.get(3)!.children.get(10)).toEqual([1]);
    expect(index.people.get(3)!.spouses).toEqual([{ coupleId: 10, personId: 2 }]);
  });

  it.each([
    ["1850", "1910", "1850 - 1910"],
    ["ABT 1850", "", "1850 -"],
    ["BET 1840 AND 1845", "6 JUN 1900", "Bet. 1840-1845 - 1900"],
    ["FROM 1840 TO 1842", "", "1840-1842 -"],
    ["", "1900", "- 1900"],
    ["", "", ""],
  ])("writes the years of %j and %j as %j", (birth, death, years) => {
    expect(lifeYears(birth, death)).toBe(years);
  });

  it("names the masked Living, the unnamed (unnamed), and leaves private people out", () => {
    const data = reportData([
      { id: 1, given: "Young", facts: [fact("BIRT", "2000")] },
      { id: 2, facts: [fact("DEAT", "1900")] },
      { id: 3, given: "Hidden", private: true },
    ]);
    const index = buildPeopleIndex({ data, includePrivate: false, privatizeLiving: true, currentYear: CURRENT_YEAR, prefs: DEFAULT_DATE_PREFERENCES });
    expect(index.people.get(1)).toMatchObject({ name: "Living", masked: true, years: "", birth: null });
    expect(index.people.get(2)!.name).toBe("(unnamed)");
    expect(index.people.has(3)).toBe(false);
  });
});
