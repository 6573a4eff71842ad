import { describe, expect, it } from "vitest";
import { build, cells, fact, reportData } from "../testing/reportFixture";
import { followingTitle } from "./reportModel";

// Parents 1 and 2 of 3 and 4; 3 married 5 and has child 6; 7 stands apart, 8 is private.
const family = reportData(
  [
    { id: 1, given: "Adam", surname: "Nowak", sex: "M", facts: [fact("BIRT", "1800"), fact("DEAT", "1870")] },
    { id: 2, given: "Ewa", surname: "Nowak", sex: "F", facts: [fact("BIRT", "1805"), fact("DEAT", "1880")] },
    { id: 3, given: "Jan", surname: "Nowak", sex: "M", facts: [fact("BIRT", "1830"), fact("DEAT", "1890")] },
    { id: 4, given: "Ola", surname: "Nowak", sex: "F", facts: [fact("BIRT", "1832"), fact("BURI", "1900")] },
    { id: 5, given: "Zofia", surname: "Kowalska", sex: "F", facts: [fact("BIRT", "1835"), fact("DEAT", "1899")] },
    { id: 6, given: "Piotr", surname: "Nowak", sex: "M", facts: [fact("BIRT", "1996")] },
    { id: 7, given: "Anna", surname: "Abel", sex: "F", facts: [fact("DEAT", "1900")] },
    { id: 8, given: "Tajna", surname: "Osoba", sex: "F", private: true, facts: [fact("DEAT", "1900")] },
  ],
  [
    { id: 100, partners: [1, 2], children: [3, 4] },
    { id: 101, partners: [3, 5], children: [6] },
  ],
);

const names = (kind: string, changes = {}, primary: number | null = null) => cells(family, kind, changes, primary).map((row) => row[0]);

describe("who a report includes", () => {
  it.each([
    ["all", null, ["Abel, Anna", "Kowalska, Zofia", "Nowak, Adam", "Nowak, Ewa", "Nowak, Jan", "Nowak, Ola", "Nowak, Piotr"]],
    ["immediate", 3, ["Kowalska, Zofia", "Nowak, Adam", "Nowak, Ewa", "Nowak, Jan", "Nowak, Ola", "Nowak, Piotr"]],
    ["ancestors", 6, ["Kowalska, Zofia", "Nowak, Adam", "Nowak, Ewa", "Nowak, Jan", "Nowak, Piotr"]],
    ["descendants", 1, ["Nowak, Adam", "Nowak, Jan", "Nowak, Ola", "Nowak, Piotr"]],
    ["ancestors", null, ["Abel, Anna", "Kowalska, Zofia", "Nowak, Adam", "Nowak, Ewa", "Nowak, Jan", "Nowak, Ola", "Nowak, Piotr"]],
  ])("scope %s from person %s, sorted by surname and list name", (scope, primary, expected) => {
    expect(names("index", { scope }, primary)).toEqual(expected);
  });

  it("filters by a part of the list name, case ignored, and shows private people only when asked", () => {
    expect(names("index", { nameFilter: "NOWAK, j" })).toEqual(["Nowak, Jan"]);
    expect(names("index", { includePrivate: true, nameFilter: "osoba" })).toEqual(["Osoba, Tajna"]);
  });

  it("names a living person Living with no dates once living people are privatized", () => {
    const rows = cells(family, "index", { privatizeLiving: true, nameFilter: "" });
    expect(rows.find((row) => row[0] === "Living")).toEqual(["Living", "", "", "", ""]);
    expect(rows.map((row) => row[0])).not.toContain("Nowak, Piotr");
  });
});

describe("the title", () => {
  it.each([
    ["", "ahnentafel", 3, "Ahnentafel Report for Jan Nowak"],
    ["  My own  ", "ahnentafel", 3, "My own"],
    ["", "marriage", 3, "Marriage Report"],
    ["", "individuals", null, "Index of Individuals"],
  ])("title %j of %s for %s reads %j", (title, kind, primary, expected) => {
    expect(build(family, kind, { title }, primary).model.title).toBe(expected);
  });

  it("prints Private or Living for a withheld name, unless someone shown bears it, and warns", () => {
    const built = build(family, "index", { title: "Tajna Osoba and Piotr Nowak", privatizeLiving: true });
    expect(built.model.title).toBe("Private and Living");
    expect(built.warning).toBe(
      "The title or footer names Tajna Osoba, Piotr Nowak, hidden by the privacy options. The published report prints “Private” or “Living” instead; the saved report keeps your text.",
    );
    expect(build(family, "index", { title: "Tajna Osoba", includePrivate: true }).model.title).toBe("Tajna Osoba");
    const twin = reportData([{ id: 1, given: "Tajna", surname: "Osoba", private: true }, { id: 2, given: "Tajna", surname: "Osoba" }]);
    expect(build(twin, "index", { title: "Tajna Osoba" }).model.title).toBe("Tajna Osoba");
  });

  it("follows the primary person only while it reads the label for the old one", () => {
    expect(followingTitle("Timeline Report for Jan Nowak", "Timeline Report", ["Jan Nowak"], "Ola Nowak")).toBe("Timeline Report for Ola Nowak");
    expect(followingTitle("Jan's life", "Timeline Report", ["Jan Nowak"], "Ola Nowak")).toBe("Jan's life");
  });

  it("asks for a root while a kind that needs one has none", () => {
    expect(build(family, "ahnentafel").model).toMatchObject({ message: "Select a person to use as the root.", blocks: [] });
  });
});
