import { describe, expect, it } from "vitest";
import { DEFAULT_DATE_PREFERENCES } from "../format/dateDisplay";
import { ID, familyData } from "../testing/familyFixture";
import { build, fact, reportData } from "../testing/reportFixture";
import { sentenceDate, usableFormat } from "./narrative";
import type { ReportData } from "./reportData";
import type { Group } from "./reportModel";

const NARRATIVE = { genealogyFormat: "narrative" } as const;

function groupsOf(data: ReportData, kind: string, changes: object, primary: number): Group[] {
  const block = build(data, kind, { ...NARRATIVE, ...changes }, primary).model.blocks[0];
  return block?.type === "groups" ? block.groups : [];
}

// The lines of each group as "label|text".
const written = (groups: Group[]) => groups.map((group) => [group.heading, ...group.lines.map((line) => `${line.label ?? ""}|${line.text}`)]);

function story(facts: ReturnType<typeof fact>[], sex = "M", more: Partial<ReportData> = {}): string {
  const data = reportData([{ id: 1, given: "Jan", surname: "Kos", sex, facts }], [], more);
  return groupsOf(data, "person", {}, 1)[0].lines[0].text!;
}

describe("built-in sentences", () => {
  const born = () => fact("BIRT", "1800");
  it.each([
    ["DEAT", "1890", { place: "Kraków" }, "He died in 1890 in Kraków."],
    ["BURI", "ABT 1890", {}, "He was buried about 1890."],
    ["CREM", "12 MAR 1890", { place: "Wola" }, "He was cremated on 12 Mar 1890 in Wola."],
    ["CHR", "BET 1801 AND 1802", {}, "He was christened between 1801 and 1802."],
    ["BAPM", "AFT 1801", {}, "He was baptized after 1801."],
    ["OCCU", "FROM 1820 TO 1830", { description: "a smith" }, "He worked as a smith from 1820 to 1830."],
    ["EDUC", "", { description: "in law" }, "He pursued education in law."],
    ["PROB", "1891", {}, "His estate was probated in 1891."],
    ["RESI", "BEF 1850", { place: "Wola" }, "He resided before 1850 in Wola."],
    ["IMMI", "1860", { place: "Boston" }, "He immigrated in 1860 to Boston."],
    ["EMIG", "MAR 1859", { place: "Gdańsk" }, "He emigrated in Mar 1859 from Gdańsk."],
    ["WILL", "5 JAN 1880", {}, "He signed a will on 05 Jan 1880."],
    ["NATU", "CAL 1870", {}, "He was naturalized calculated 1870."],
    ["_MILT", "EST 1820", {}, "He served in the military estimated 1820."],
    ["DSCR", "", { description: "tall" }, "He was described as tall."],
    ["_DCAUSE", "", { description: "fever" }, "He died of fever."],
    ["NATI", "", { description: "Polish" }, "He was of Polish nationality."],
    ["RELI", "", { description: "Catholicism" }, "He practiced Catholicism."],
    ["_HOBBY", "1830", { name: "Hobby", description: "chess" }, "His hobby was recorded as chess in 1830."],
    ["_HOBBY", "", { name: "" }, "His fact was recorded."],
  ])("%s %s", (tag, date, extra, sentence) => {
    expect(story([born(), fact(tag, date, extra)])).toBe(`Jan Kos was born in 1800. ${sentence}`);
  });

  it.each([
    ["F", "Jan Kos was born in 1800. She died in 1850. Her estate was probated in 1851."],
    ["U", "Jan Kos was born in 1800. Jan died in 1850. Jan's estate was probated in 1851."],
  ])("uses the pronoun and possessive of sex %s", (sex, text) => {
    expect(story([fact("PROB", "1851"), fact("DEAT", "1850"), fact("BIRT", "1800")], sex)).toBe(text);
  });

  it("puts undated births first and undated deaths last, leaves identifiers out and keeps the preferred birth", () => {
    const facts = [fact("DEAT", ""), fact("SSN", "", { description: "1" }), fact("OCCU", "", { description: "a baker" }), fact("RESI", "1830"), fact("BIRT", "1799"), fact("BIRT", "", { preferred: true })];
    expect(story(facts)).toBe("Jan Kos was born. He resided in 1830. He worked as a baker. He died.");
  });
});

describe("sentence dates", () => {
  it.each([
    ["12 MAR 1850", "12 Mar 1850", "on"],
    ["March 5, 1850", "March 5, 1850", "on"],
    ["1850-03-05", "1850-03-05", "on"],
    ["MAR 1850", "Mar 1850", "in"],
    ["1850", "1850", "in"],
    ["BET 1850 AND 1860", "between 1850 and 1860", null],
    ["FROM 1850 TO 1860", "from 1850 to 1860", null],
    ["FROM 1850", "from 1850", null],
    ["TO 1860", "to 1860", null],
    ["ABT 1850", "about 1850", null],
    ["circa 1850", "about 1850", null],
    ["c. 1850", "about 1850", null],
    ["Bef. 1850", "before 1850", null],
    ["after 1850", "after 1850", null],
    ["estimated 1850", "estimated 1850", null],
  ])("%s", (stored, text, word) => {
    expect(sentenceDate(stored, DEFAULT_DATE_PREFERENCES)).toEqual({ text, word });
  });
});

describe("a fact type's sentence format", () => {
  it.each([
    ["[person] came into the world< [date]>< at [place]>.", true],
    ["[possessive] <own> words: [value], [description], aged [age], [pronoun] [spouse] [couple].", true],
    ["", false],
    ["   ", false],
    ["[person] was born on [when].", false],
    ["[person] was born<< on [date]>>.", false],
    ["[person] was born< on [date].", false],
    ["[person] was born on [date]>.", false],
  ])("%j counts: %s", (format, usable) => {
    expect(usableFormat(format)).toBe(usable);
  });

  it("is used when usable and falls back to the built-in sentence when not", () => {
    const types = (format: string) => ({ factTypes: [{ tag: "DEAT", name: "Death", class: "person", sentence_format: format }] });
    const facts = () => [fact("BIRT", "1800"), fact("DEAT", "1850", { place: "Wola" })];
    expect(story(facts(), "M", types("[person] passed away< at the age of [age]>< on [date]>< at [place]>."))).toBe("Jan Kos was born in 1800. He passed away at the age of 50 in 1850 at Wola.");
    expect(story(facts(), "M", types("[person] passed away [when]."))).toBe("Jan Kos was born in 1800. He died in 1850 in Wola.");
    // A fact named by its tag alone is written with its type's name.
    const title = [fact("BIRT", "1800"), fact("TITL", "", { name: "TITL", description: "Queen" })];
    expect(story(title, "F", { factTypes: [{ tag: "TITL", name: "Title", class: "person" }] })).toBe("Jan Kos was born in 1800. Her title was recorded as Queen.");
  });
});

describe("the person narrative", () => {
  it("writes couples' facts, the parents, notes and the children by partner", () => {
    expect(written(groupsOf(familyData(), "person", { includeSources: false }, ID.carl))).toEqual([
      [
        "Carl Kos",
        "|Carl Kos was born in 1880. He and Erin Lis were married about 1908. He died in 1950. He married Fay Mak. Carl Kos was the son of Adam Kos and Beth Nowak.",
        "|Children of Carl Kos and Erin Lis:",
        "i. |Gus Kos, b. 1910, d. 1990",
        "ii. |Hana Kos, b. 1912, d. 1999",
        "|Child of Carl Kos and Fay Mak:",
        "i. |Ivan Kos, b. 1920, d. 2000",
      ],
    ]);
    expect(groupsOf(familyData(), "person", {}, ID.olaf)[0].lines[0].text).toContain("He had a relationship with Fay Mak.");
  });

  it("numbers endnotes by first use, once per sentence, and lists them at the end", () => {
    const data = familyData();
    data.citations.push({ fact_id: data.citations[0].fact_id, source: "Parish book", page: "p. 4", certainty: 1 });
    const groups = written(groupsOf(data, "person", { includePrivate: false }, ID.adam));
    expect(groups[0][1]).toBe("|Adam Kos was born on 12 Mar 1850 in Wola. [1, 2] He and Beth Nowak were married in 1878 in Wola. He worked as a smith in 1880. He died in 1920.");
    expect(groups[0][2]).toBe("|Notes for Adam Kos: Kept the forge.");
    expect(groups.at(-1)).toEqual(["Endnotes", "1. |Parish book, p. 4", "2. |[no source title]"]);
    expect(written(groupsOf(data, "person", { includeSources: false, includeNotes: false }, ID.adam))).toHaveLength(1);
    expect(written(groupsOf(data, "person", { includePrivate: true }, ID.adam))[0]).toContain("|Notes for Adam Kos: A secret.");
  });
});

describe("the ahnentafel narrative", () => {
  it("groups ancestors by generation, numbers them, and carries the endnotes across the report", () => {
    const groups = written(groupsOf(familyData(), "ahnentafel", { generations: 2 }, ID.carl));
    expect(groups.map((group) => group[0])).toEqual(["Generation 1", "Generation 2", "Endnotes"]);
    expect(groups[1][1]).toMatch(/^2\. \|Adam Kos was born on 12 Mar 1850 in Wola\. \[1, 2\]/);
    expect(groups[1][2]).toBe("|Notes for Adam Kos: Kept the forge.");
    expect(groups[1][3]).toBe("3. |Beth Nowak was born in 1855. She and Adam Kos were married in 1878 in Wola. She died in 1930.");
  });

  it("stops where a person is their own ancestor", () => {
    const data = reportData(
      [{ id: 1, given: "One", sex: "M" }, { id: 2, given: "Two", sex: "M" }, { id: 3, given: "Three", sex: "F" }],
      [{ id: 10, partners: [2, 3], children: [1] }, { id: 11, partners: [1, 3], children: [2] }],
    );
    const labels = groupsOf(data, "ahnentafel", { generations: 6 }, 1).flatMap((group) => group.lines.map((line) => line.label));
    // Two's father is One, already on the line: number 4 is left out.
    expect(labels).toEqual(["1. ", "2. ", "3. ", "5. "]);
  });
});

describe("the descendants narrative", () => {
  const labels = (numbering: "register" | "ngs") =>
    groupsOf(familyData(), "descendants", { numbering, generations: 3, includeSources: false }, ID.adam).map((group) => [
      group.heading,
      ...group.lines.filter((line) => line.indent === 40 || line.indent === 0).map((line) => `${line.label}${line.text?.split(",")[0]}`),
    ]);

  it.each([
    [
      "register",
      [
        ["Generation 1", "1. Adam Kos was born on 12 Mar 1850 in Wola. He and Beth Nowak were married in 1878 in Wola. He worked as a smith in 1880. He died in 1920.", "+ 2 i. Carl Kos", "+ 3 ii. Dora Kos"],
        ["Generation 2", "2. Carl Kos was born in 1880. He and Erin Lis were married about 1908. He died in 1950. He married Fay Mak.", "+ 4 i. Gus Kos", "+ 5 ii. Hana Kos", "i. Ivan Kos", "3. Dora Kos was born in 1882. She died in 1960. She had a relationship with Ken Bak.", "+ 6 i. Lena Bak"],
        ["Generation 3", expect.stringMatching(/^4\. Gus Kos/), "i. Nora Kos", expect.stringMatching(/^5\. Hana Kos/), "i. Zed Wro", expect.stringMatching(/^6\. Lena Bak/), "i. Quin Sun"],
      ],
    ],
    [
      "ngs",
      [
        ["Generation 1", expect.stringMatching(/^1\. Adam Kos/), "+ 2 i. Carl Kos", "+ 3 ii. Dora Kos"],
        ["Generation 2", expect.stringMatching(/^2\. Carl Kos/), "+ 4 i. Gus Kos", "+ 5 ii. Hana Kos", "6 i. Ivan Kos", expect.stringMatching(/^3\. Dora Kos/), "+ 7 i. Lena Bak"],
        ["Generation 3", expect.stringMatching(/^4\. Gus Kos/), "8 i. Nora Kos", expect.stringMatching(/^5\. Hana Kos/), "9 i. Zed Wro", expect.stringMatching(/^7\. Lena Bak/), "10 i. Quin Sun"],
      ],
    ],
  ] as const)("numbers children the %s way", (numbering, expected) => {
    expect(labels(numbering)).toEqual(expected);
  });

  it("points to a child written before instead of continuing it again", () => {
    const data = familyData();
    // Quin made Gus's child too: he is continued under Gus, then met again under Lena.
    data.people.find((person) => person.id === ID.gus)!.children!.push({ person: { id: ID.quin }, relationship_id: 105 });
    data.people.find((person) => person.id === ID.quin)!.parents!.push({ person: { id: ID.gus }, relationship_id: 105 });
    const lines = groupsOf(data, "descendants", { generations: 4, includeSources: false }, ID.adam)[2].lines.filter((line) => line.indent === 40);
    expect(lines.map((line) => `${line.label}${line.text}`)).toEqual([
      "+ 7 i. Nora Kos, b. 1960",
      "+ 8 ii. Quin Sun, b. 1930, d. 2010",
      "i. Zed Wro, b. 1945, d. 2011",
      "8 i. Quin Sun, b. 1930, d. 2010 (see 8)",
    ]);
  });

  it("writes a living descendant by name alone: no sentences, notes or marriage, the children still listed", () => {
    const groups = written(groupsOf(familyData(), "descendants", { privatizeLiving: true, generations: 5 }, ID.gus));
    const nora = groups[1];
    expect(nora).toEqual(["Generation 2", "2. |Living", "|Child of Living and Rob Gaj:", "i. |Living"]);
    const text = JSON.stringify(groups);
    expect(text).not.toContain("Still in Kraków");
    expect(text).not.toContain("1985");
    expect(groups[0][1]).toBe("1. |Gus Kos was born in 1910. He and Mia Wro were married on 05 Jun 1935 in Kraków. He died in 1990.");
  });
});
