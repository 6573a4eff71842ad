import { describe, expect, it } from "vitest";
import { build, cells, fact, reportData } from "../../testing/reportFixture";
import { DATE_MESSAGE, ORDER_MESSAGE } from "./changes";

describe("the Marriage Report", () => {
  const data = reportData(
    [
      { id: 1, given: "Ewa", surname: "Nowak", sex: "F", facts: [fact("DEAT", "1900")] },
      { id: 2, given: "Adam", surname: "Nowak", sex: "M", facts: [fact("DEAT", "1900")] },
      { id: 3, given: "Celina", surname: "Abel", sex: "F", facts: [fact("DEAT", "1900")] },
      { id: 4, given: "Piotr", surname: "Zak", sex: "M", facts: [fact("BIRT", "2000")] },
      { id: 5, given: "Ala", surname: "Zak", sex: "F", facts: [fact("DEAT", "1900")] },
    ],
    [
      { id: 10, partners: [1, 2], facts: [fact("MARR", "5 MAY 1850", { place: "Kraków" })], status: "divorced" },
      { id: 11, partners: [null, 3], nature: "partner" },
      { id: 12, partners: [4, 5], facts: [fact("MARR", "2020")] },
    ],
  );

  it("puts the husband first, a missing partner last, and the date only while nobody is masked", () => {
    expect(cells(data, "marriage", { privatizeLiving: true })).toEqual([
      ["Living", "Ala Zak", "", "Spouse - Ongoing"],
      ["Adam Nowak", "Ewa Nowak", "05 May 1850", "Spouse - Divorced"],
      ["", "Celina Abel", "", "Partner - Ongoing"],
    ]);
  });

  it("sorts by wife when asked", () => {
    expect(cells(data, "marriage", { sortByWife: true }).map((row) => row[1])).toEqual(["Celina Abel", "Ewa Nowak", "Ala Zak"]);
  });
});

describe("the Parentage Report", () => {
  it("lists men and others before women, each with the nature's label", () => {
    const data = reportData([{ id: 1, given: "Ma", sex: "F" }, { id: 2, given: "Pa", sex: "M" }, { id: 3, given: "Kid" }], [{ id: 10, partners: [1, 2], children: [3] }]);
    data.people[2].parents![0].nature = "adopted";
    expect(cells(data, "parentage").find((row) => row[0] === "Kid")).toEqual(["Kid", "Pa\nMa", "Biological\nAdopted"]);
  });
});

describe("the Surname Report", () => {
  const data = reportData([
    { id: 1, given: "A", surname: "Nowak", sex: "M", facts: [fact("BIRT", "1850"), fact("DEAT", "1910")] },
    { id: 2, given: "B", surname: "Nowak", sex: "F", facts: [fact("BIRT", "1799")] },
    { id: 3, given: "C", surname: "", sex: "U" },
    { id: 4, given: "D", surname: "Abel", sex: "M" },
  ]);

  it("tallies each surname, the nameless under [unknown], with a totals row", () => {
    const built = build(data, "surname");
    expect(built.model.titleRule).toBe(false);
    expect(cells(data, "surname")).toEqual([
      ["Nowak", "2", "1", "1", "1799", "1910"],
      ["[unknown]", "1", "0", "0", "", ""],
      ["Abel", "1", "1", "0", "", ""],
      ["Totals:", "4", "2", "1", "", ""],
    ]);
    expect(cells(data, "surname", { sortByCount: false }).map((row) => row[0])).toEqual(["[unknown]", "Abel", "Nowak", "Totals:"]);
  });

  it("adds no totals row to an empty report", () => {
    expect(cells(reportData([]), "surname")).toEqual([]);
  });
});

describe("the Task List", () => {
  const data = reportData([{ id: 1, given: "Ann" }, { id: 2, given: "Hidden", private: true }], [], {
    tasks: [
      { id: 1, text: "Find the will", priority: 1, complete: false, target: null },
      { id: 2, text: "Ask the parish", priority: 3, complete: false, due_date: "2026-03-01", target: { kind: "person", id: 1 } },
      { id: 3, text: "Deleted target", priority: 3, complete: false, target: { kind: "person", id: 99 } },
      { id: 4, text: "Private target", priority: 3, complete: false, target: { kind: "person", id: 2 } },
      { id: 5, text: "Done", priority: 0, complete: true, target: null },
    ],
  });

  it("orders by priority, leaves out tasks for records it cannot name, says General Task", () => {
    const block = build(data, "tasks").model.blocks[0];
    expect(block.type === "table" && block.rows.map((row) => [...row.cells, row.details?.[0].text])).toEqual([
      ["☐‼", "Ask the parish", "2026-03-01", "Ann"],
      ["☐", "Find the will", "", "General Task"],
      ["☑↓", "Done", "", "General Task"],
    ]);
    expect(cells(data, "tasks", { completed: false, dueDate: false, taskFor: false })).toEqual([
      ["☐‼", "Ask the parish"],
      ["☐", "Find the will"],
    ]);
  });
});

describe("the List of Individuals", () => {
  const data = reportData(
    [
      { id: 1, given: "Adam", surname: "Nowak", sex: "M", reference: "R10", facts: [fact("BIRT", "1 JAN 1950")] },
      { id: 2, given: "Ewa", surname: "Nowak", sex: "F", reference: "R9", facts: [fact("BIRT", "1955"), fact("DEAT", "2000")] },
      { id: 3, given: "Solo", surname: "Abel" },
    ],
    [{ id: 10, partners: [1, 2], facts: [fact("MARR", "1976")] }],
  );

  it.each([
    ["index", [["Abel, Solo", "", "", "", ""], ["Nowak, Adam", "01 Jan 1950", "1976", "", "Nowak, Ewa"], ["Nowak, Ewa", "1955", "1976", "2000", "Nowak, Adam"]]],
    ["ids", [["R9", "Nowak, Ewa", "1955-2000", "", "Nowak, Adam"], ["R10", "Nowak, Adam", "1950-", "", "Nowak, Ewa"], ["", "Abel, Solo", "", "", ""]]],
    ["birthdays", [["Abel, Solo", "", ""], ["Nowak, Adam", "01 Jan 1950", "76"], ["Nowak, Ewa", "1955", ""]]],
    ["anniversaries", [["Nowak, Adam & Nowak, Ewa", "1976", "50"]]],
  ] as const)("as %s", (listType, rows) => {
    expect(cells(data, "individuals", { listType })).toEqual(rows);
  });

  it("is titled by its list type", () => {
    expect(build(data, "individuals", { listType: "birthdays" }).model.title).toBe("Birthday List");
    expect(build(data, "individuals", { listType: "birthdays" }).model.blocks[0]).toMatchObject({ columns: [{ label: "Name" }, { label: "Birth Date" }, { label: "Age in 2026" }] });
  });
});

describe("the Ahnentafel and Descendant facts lists", () => {
  // 1's parents are 2 and 3; 2's parents are 4 and 1 (a loop back to 1).
  const data = reportData(
    [
      { id: 1, given: "One", sex: "M", facts: [fact("BIRT", "1900", { place: "Łódź" })] },
      { id: 2, given: "Two", sex: "M" },
      { id: 3, given: "Three", sex: "F" },
      { id: 4, given: "Four", sex: "M" },
      { id: 5, given: "Five", sex: "F" },
    ],
    [
      { id: 10, partners: [2, 3], children: [1, 5] },
      { id: 11, partners: [4, 1], children: [2] },
    ],
  );

  it("numbers ancestors 2n and 2n + 1 and stops where a person is their own ancestor", () => {
    expect(cells(data, "ahnentafel", { generations: 4 }, 1)).toEqual([
      ["1", "One", "1900 in Łódź", ""],
      ["2", "Two", "", ""],
      ["3", "Three", "", ""],
      ["4", "Four", "", ""],
    ]);
    expect(cells(data, "ahnentafel", { generations: 1 }, 1).map((row) => row[1])).toEqual(["One"]);
  });

  it("writes descendants depth first in the order met", () => {
    expect(cells(data, "descendants", { generations: 4 }, 2).map((row) => row.slice(0, 2))).toEqual([
      ["1", "Two"],
      ["2", "One"],
      ["3", "Five"],
    ]);
  });
});

describe("the Timeline Report", () => {
  const data = reportData(
    [
      { id: 1, given: "Jan", surname: "Nowak", sex: "M", facts: [fact("DEAT", "3 MAR 1890"), fact("BIRT", "5 MAR 1830"), fact("RESI", "ABT 1850", { description: "farm" }), fact("OCCU", "")] },
      { id: 2, given: "Zofia", surname: "Nowak", sex: "F" },
    ],
    [{ id: 10, partners: [1, 2], facts: [fact("MARR", "1710/11", { name: "Marriage" })] }],
  );

  it("lists the person's and the couple's facts by date with the year and age", () => {
    expect(cells(data, "timeline", {}, 1)).toEqual([
      ["1710/11", "Marriage", "1710/11"],
      ["1830", "BIRT", "05 Mar 1830"],
      ["1850 / age ~20", "RESI", "Abt. 1850 — farm"],
      ["1890 / age 59", "DEAT", "03 Mar 1890"],
      ["", "OCCU", ""],
    ]);
  });

  it("is empty for a masked person", () => {
    const young = reportData([{ id: 1, given: "Kid", facts: [fact("BIRT", "2010")] }]);
    expect(cells(young, "timeline", { privatizeLiving: true }, 1)).toEqual([]);
  });
});

describe("the LDS reports", () => {
  const data = reportData(
    [{ id: 1, given: "Ann", facts: [fact("BIRT", "1800"), fact("BAPL", "1810", { status: "COMPLETED" }), fact("ENDL", "1820"), fact("_INIT", "")] }, { id: 2, given: "Bob" }],
    [{ id: 10, partners: [1, 2], facts: [fact("SLGS", "1830", { status: "SUBMITTED" })] }],
  );

  it("summarises each ordinance's status", () => {
    expect(cells(data, "ldsSummary")).toEqual([
      ["Ann", "1800–", "Bob", "COMPLETED", "—", "Recorded", "Dated", "—", "SUBMITTED"],
      ["Bob", "", "Ann", "—", "—", "—", "—", "—", "SUBMITTED"],
    ]);
    expect(cells(data, "ldsOrdinances").map((row) => row.slice(0, 2))).toEqual([
      ["Ann", "BAPL"],
      ["Ann", "ENDL"],
      ["Ann", "_INIT"],
      ["Ann", "SLGS"],
    ]);
  });
});

describe("the Exact Duplicates Report", () => {
  it("pairs later people with the first alike and repeated facts with the earlier one", () => {
    const birth = () => fact("BIRT", "1800", { place: "Wola" });
    const repeated = fact("OCCU", "1820", { description: "smith" });
    const again = { ...repeated, id: repeated.id + 5000 };
    const data = reportData([
      { id: 1, given: "Jan", surname: "Kos", sex: "M", facts: [birth(), repeated, again] },
      { id: 2, given: "Jan", surname: "Kos", sex: "M", facts: [birth()] },
      { id: 3, given: "Jan", surname: "Kos", sex: "F", facts: [birth()] },
    ]);
    expect(cells(data, "duplicates")).toEqual([["Jan Kos (#1)", "Jan Kos (#2)", "1800", ""]]);
    expect(cells(data, "duplicates", {}, null, 1)).toEqual([["Jan Kos", `OCCU (#${repeated.id})`, `OCCU (#${again.id})`, "1820 — smith"]]);
  });
});

describe("the Detailed Changes Report", () => {
  const data = reportData([{ id: 1, given: "Ann", facts: [fact("DEAT", "1900")] }, { id: 2, given: "Kid", facts: [fact("BIRT", "2010")] }], [], {
    changes: [
      { id: 3, timestamp: "2026-02-02 10:00:00", action: "edit", label: "Name changed", person_id: 2, person_name: "Kid" },
      { id: 2, timestamp: "2026-02-01 09:00:00", action: "add", label: "Added", person_id: 1, person_name: "Ann" },
      { id: 1, timestamp: "2026-01-01 09:00:00", action: "add", label: "Old", person_id: 1, person_name: "Ann" },
    ],
  });

  it.each([
    [{ changesFrom: "2026-02-30", changesTo: "2026-03-01" }, DATE_MESSAGE],
    [{ changesFrom: "2026-2-1", changesTo: "" }, DATE_MESSAGE],
    [{ changesFrom: "2026-03-01", changesTo: "2026-02-01" }, ORDER_MESSAGE],
  ])("shows a message for the dates %o", (dates, message) => {
    expect(build(data, "changes", dates).model).toMatchObject({ message, blocks: [] });
  });

  it("lists the entries between the dates and withholds what privacy asks", () => {
    const dates = { changesFrom: "2026/2/1", changesTo: "2026.02.28" };
    expect(cells(data, "changes", { ...dates, privatizeLiving: true })).toEqual([
      ["2026-02-02 10:00:00", "", "", "Details withheld by privacy options"],
      ["2026-02-01 09:00:00", "add", "Ann", "Details withheld by privacy options"],
    ]);
    expect(cells(data, "changes", { ...dates, includePrivate: true })[0]).toEqual(["2026-02-02 10:00:00", "edit", "Kid", "Name changed"]);
  });
});

describe("the Calendar", () => {
  it("puts a 29 February birthday on the 28th in a year without it, and leaves approximate dates out", () => {
    const data = reportData([
      { id: 1, given: "Leap", facts: [fact("BIRT", "29 FEB 2000")] },
      { id: 2, given: "Vague", facts: [fact("BIRT", "ABT 3 MAR 1900")] },
    ]);
    const built = build(data, "calendar", { calendarYear: 2027 });
    expect(built.model.blocks).toHaveLength(12);
    const february = built.model.blocks[1];
    expect(february).toMatchObject({ heading: "February 2027", pageBreak: true, header: "boxed" });
    const days = february.type === "table" ? february.rows.flatMap((row) => row.cells) : [];
    expect(days).toContain("28\nBirthday: Leap (29 Feb)");
    // 1 February 2027 is a Monday.
    expect(days.slice(0, 2)).toEqual(["", "1"]);
    const march = built.model.blocks[2];
    expect(march.type === "table" && march.rows.flatMap((row) => row.cells).some((cell) => cell.includes("Vague"))).toBe(false);
    const leapYear = build(data, "calendar", { calendarYear: 2028 }).model.blocks[1];
    expect(leapYear.type === "table" && leapYear.rows.flatMap((row) => row.cells)).toContain("29\nBirthday: Leap");
  });
});
