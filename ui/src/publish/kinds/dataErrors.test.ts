import { describe, expect, it } from "vitest";
import { cells, fact, reportData, type CoupleSpec, type PersonSpec } from "../../testing/reportFixture";

const DIED = fact("DEAT", "1900");

// The messages of person 1 in a family of the given people and couples.
function errors(people: PersonSpec[], couples: CoupleSpec[] = [], changes = {}): string[] {
  const row = cells(reportData(people, couples), "dataErrors", changes).find((cellsOfRow) => cellsOfRow[0] === nameOf(people[0]));
  return row ? row[2].split("\n").filter(Boolean) : [];
}
const nameOf = (spec: PersonSpec) => [spec.given, spec.surname].filter(Boolean).join(" ");
const born = (year: string, more: PersonSpec["facts"] = []) => [fact("BIRT", year), ...more];
// A person with a spouse so that the lonely-person message stays out of the way.
const partnered = (spec: Partial<PersonSpec>, surname = "Kos"): [PersonSpec[], CoupleSpec[]] => [
  [{ id: 1, given: "Jan", surname, sex: "M", facts: born("1850", [DIED]), ...spec }, { id: 2, given: "Ewa", surname: "Lis", sex: "F", facts: born("1850", [DIED]) }],
  [{ id: 10, partners: [1, 2], facts: [fact("MARR", "1875")] }],
];

describe("person errors", () => {
  it.each([
    [{ given: "Dr. Jan" }, "The name may include a title."],
    [{ given: "Jan SIR" }, "The name may include a title."],
    [{ given: 'Jan "Jaś"' }, "The name may include a nickname."],
    [{ given: "Jan (Jaś)" }, "The name may include a nickname."],
    [{ given: "Jan“" }, "The name may include a nickname."],
    [{ given: "-Jan" }, "The name may have a misplaced dash."],
    [{ given: "Jan", surname: "Kos -Lis" }, "The name may have a misplaced dash."],
    [{ given: "Jan;" }, "Jan; Kos has an improbable name because it contains one of the following: !@#$%^&*+={}|;/~"],
  ])("%o", (spec, message) => {
    const [people, couples] = partnered(spec);
    expect(errors(people, couples)).toEqual([message]);
  });

  it("finds a shared surname, a lonely person and children out of order", () => {
    const [people, couples] = partnered({}, "Lis");
    expect(errors(people, couples)).toEqual(["The individual has the same last name as his/her spouse, Ewa Lis."]);
    expect(errors([{ id: 1, given: "Solo", facts: born("1850", [DIED]) }])).toEqual(["This individual has no parents, no children, and no spouses."]);
    const family = [...people, { id: 3, given: "Late", facts: born("1880") }, { id: 4, given: "Early", facts: born("1878") }];
    expect(errors(family, [{ ...couples[0], children: [3, 4] }])).toContain("This individual's children sort order may be incorrect.");
  });
});

describe("date errors", () => {
  it.each([
    [[fact("DEAT", "1900")], "The birth date is missing."],
    [born("1901", [fact("DEAT", "1900")]), "The birth date occurs after the death date."],
    [born("1850", [fact("DEAT", "1900"), fact("BURI", "1899")]), "The burial date occurred before his/her death."],
    [born("1750", [fact("DEAT", "1900")]), "The age at death is greater than 120"],
    [born("1850", [DIED, fact("OCCU", "1849", { name: "Occupation" }), fact("BURI", "1849")]), "Occupation date occurred before individual's birth date."],
  ])("%#: %s", (facts, message) => {
    const [people, couples] = partnered({ facts });
    expect(errors(people, couples)).toContain(message);
  });

  // Person 1, born 1850, and their parents 2 (father) and 3 (mother).
  const withParents = (father: PersonSpec["facts"], mother: PersonSpec["facts"]) =>
    errors(
      [
        { id: 1, given: "Kid", facts: born("1850", [DIED]) },
        { id: 2, given: "Pa", sex: "M", facts: father },
        { id: 3, given: "Ma", sex: "F", facts: mother },
      ],
      [{ id: 10, partners: [2, 3], children: [1], facts: [fact("MARR", "1840")] }],
    );

  it.each([
    [born("1840"), born("1820"), ["The birth date occurred before his/her father was 13."]],
    [born("1820"), born("1840"), ["The birth date occurred before his/her mother was 13."]],
    [born("1760"), born("1785"), ["The birth date occurred after his/her father was 80.", "The birth date occurred after his/her mother was 60."]],
    [born("1800", [fact("DEAT", "1848")]), born("1820", [fact("DEAT", "1849")]), ["The birth date occurred after his/her mother died.", "The birth date occurred more than one year after his/her father died."]],
    [born("1800", [fact("DEAT", "1849")]), [], []],
  ])("parents born %j and %j", (father, mother, messages) => {
    expect(withParents(father, mother).sort()).toEqual([...messages].sort());
  });

  it("checks only birth parents with a birth year", () => {
    const data = reportData(
      [{ id: 1, given: "Kid", facts: born("1850", [DIED]) }, { id: 2, given: "Pa", sex: "M", facts: born("1845", [DIED]) }],
      [{ id: 10, partners: [2, null], children: [1], facts: [fact("MARR", "1840")] }],
    );
    data.people[0].parents![0].nature = "adopted";
    expect(cells(data, "dataErrors").find((row) => row[0] === "Kid")?.[2]).toBe(undefined);
  });

  it.each([
    [[], born("1850", [DIED]), "The marriage date is missing."],
    [[fact("MARR", "1859")], born("1840", [DIED]), "Individual was married before the age of 13."],
    [[fact("MARR", "1860")], born("1850", [DIED]), "Individual married a spouse who wasn't yet 13."],
    [[fact("MARR", "1860")], born("1800", [fact("DEAT", "1855")]), "The marriage occurred after the spouse's death."],
    [[fact("MARR", "1890"), fact("DIV", "1880")], born("1850", [DIED]), "The divorce occurred before the marriage date."],
  ])("couple facts %j", (coupleFacts, spouseFacts, message) => {
    const people = [{ id: 1, given: "Jan", sex: "M", facts: born("1847", [fact("DEAT", "1895")]) }, { id: 2, given: "Ewa", sex: "F", facts: spouseFacts }];
    expect(errors(people, [{ id: 10, partners: [1, 2], facts: coupleFacts }])).toContain(message);
    expect(errors([people[0], people[1]], [{ id: 10, partners: [1, 2], facts: [fact("MARR", "1896")] }])).toContain("The marriage occurred after the death date.");
  });
});

describe("the report's options", () => {
  const data = reportData([
    { id: 1, given: "Dr. Jan", facts: [DIED] },
    { id: 2, given: "Clean", facts: born("1850", [DIED]) },
    { id: 3, given: "Kid", facts: born("2015") },
  ], [{ id: 10, partners: [2, 3], facts: [fact("MARR", "2030")] }]);

  it("with both error groups off and individuals without errors lists everyone unmasked, without messages", () => {
    expect(cells(data, "dataErrors", { personErrors: false, dateErrors: false, includeClean: true, privatizeLiving: true })).toEqual([
      ["Clean", "1850", ""],
      ["Dr. Jan", "", ""],
    ]);
    expect(cells(data, "dataErrors", { personErrors: false, dateErrors: false })).toEqual([]);
  });

  it("keeps to the chosen error groups and to preferred facts when asked", () => {
    expect(cells(data, "dataErrors", { dateErrors: false }).map((row) => row[2])).toEqual(["The name may include a title.\nThis individual has no parents, no children, and no spouses."]);
    const twice = reportData([{ id: 1, given: "Jan", facts: [fact("BIRT", "1850"), fact("OCCU", "1860", { preferred: true }), fact("OCCU", "1840"), DIED] }]);
    expect(cells(twice, "dataErrors", { personErrors: false })).toEqual([["Jan", "1850", "OCCU date occurred before individual's birth date."]]);
    expect(cells(twice, "dataErrors", { personErrors: false, preferredOnly: true })).toEqual([]);
  });
});
