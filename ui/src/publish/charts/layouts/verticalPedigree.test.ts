import { describe, expect, it } from "vitest";
import { ancestry, built, chartOf } from "../../../testing/chartFixture";
import { reportData } from "../../../testing/reportFixture";
import type { ChartBox, Sheet } from "../chartModel";

function overlapping(boxes: readonly ChartBox[]): [number, number] | null {
  for (const a of boxes) {
    for (const b of boxes) {
      if (a.index < b.index && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height) return [a.index, b.index];
    }
  }
  return null;
}

const centre = (box: ChartBox) => box.x + box.width / 2;
const byPerson = (sheet: Sheet, id: number) => sheet.boxes.find((box) => box.personId === id)!;

describe("the vertical pedigree", () => {
  const data = ancestry(4);

  it("puts each generation on its own row above the primary person, no two boxes overlapping", () => {
    const sheet = built(chartOf(data, "verticalPedigree", { generations: 4 })).layout.sheets[0];
    expect(sheet.boxes).toHaveLength(31);
    expect(overlapping(sheet.boxes)).toBeNull();
    const rows = new Map<number, number>();
    for (const box of sheet.boxes) rows.set(Math.floor(Math.log2(box.personId!)), box.y);
    for (const box of sheet.boxes) expect(box.y).toBe(rows.get(Math.floor(Math.log2(box.personId!))));
    const order = [...rows.keys()].sort();
    for (let at = 1; at < order.length; at += 1) expect(rows.get(order[at])!).toBeLessThan(rows.get(order[at - 1])!);
    expect(Math.min(...sheet.boxes.map((box) => box.x))).toBeCloseTo(0, 6);
    expect(Math.min(...sheet.boxes.map((box) => box.y))).toBeCloseTo(0, 6);
  });

  it("centres each child under the span of its parents, the father on the left", () => {
    const sheet = built(chartOf(data, "verticalPedigree", { generations: 4 })).layout.sheets[0];
    for (let n = 1; n < 16; n += 1) {
      const [father, mother] = [byPerson(sheet, 2 * n), byPerson(sheet, 2 * n + 1)];
      expect(father.x + father.width).toBeLessThan(mother.x);
      expect(centre(byPerson(sheet, n))).toBeCloseTo((centre(father) + centre(mother)) / 2, 6);
    }
  });

  it("draws missing parents as empty dashed boxes only with empty branches, keeping room with perfect spacing", () => {
    const gaps = ancestry(3, new Set([3, 6, 7, 14, 15, 12, 13]));
    const withEmpty = built(chartOf(gaps, "verticalPedigree", { generations: 3 })).layout.sheets[0];
    expect(withEmpty.boxes).toHaveLength(15);
    expect(withEmpty.boxes.filter((box) => box.type === "empty")).toHaveLength(7);
    const without = built(chartOf(gaps, "verticalPedigree", { generations: 3, includeEmptyBranches: false })).layout.sheets[0];
    expect(without.boxes).toHaveLength(8);
    // One known parent: drawn straight above the child.
    expect(centre(byPerson(without, 2))).toBeCloseTo(centre(byPerson(without, 1)), 6);
    const perfect = built(chartOf(gaps, "verticalPedigree", { generations: 3, includeEmptyBranches: false, spacing: "perfect" })).layout.sheets[0];
    expect(perfect.boxes).toHaveLength(8);
    expect(centre(byPerson(perfect, 2))).toBeLessThan(centre(byPerson(perfect, 1)));
    const offset = (sheet: Sheet) => centre(byPerson(sheet, 1)) - centre(byPerson(sheet, 2));
    expect(offset(perfect)).toBeCloseTo(offset(withEmpty), 6);
  });

  it("numbers people drawn twice and dashes their boxes, or draws them once without duplicate lines", () => {
    // Cousins married: 2's mother and 3's father are one person (5 = 6).
    const data = ancestry(3);
    const six = data.people.find((person) => person.id === 6)!;
    data.people = data.people.filter((person) => ![6, 12, 13].includes(person.id));
    const couple = data.couples.find((entry) => entry.id === 1003)!;
    couple.person1_id = 5;
    const child3 = data.people.find((person) => person.id === 3)!;
    child3.parents = child3.parents!.map((parent) => (parent.person.id === 6 ? { ...parent, person: { id: 5 } } : parent));
    data.people.find((person) => person.id === 5)!.children!.push({ person: { id: 3 }, relationship_id: 1003 });
    expect(six).toBeDefined();
    const twice = built(chartOf(data, "verticalPedigree", { generations: 3 })).layout.sheets[0];
    const fives = twice.boxes.filter((box) => box.personId === 5);
    expect(fives).toHaveLength(2);
    expect(fives.map((box) => box.texts[0].text.startsWith("[1] "))).toEqual([true, true]);
    expect(fives.map((box) => box.duplicate).sort()).toEqual([false, true]);
    const once = built(chartOf(data, "verticalPedigree", { generations: 3, duplicateAncestors: false })).layout.sheets[0];
    expect(once.boxes.filter((box) => box.personId === 5)).toHaveLength(1);
    expect(once.boxes.some((box) => box.texts[0]?.text.startsWith("["))).toBe(false);
  });

  it("sets the primary person's siblings beside them, hanging from their parents' line", () => {
    const withSister = ancestry(2);
    withSister.people.push({ id: 99, sex: "F", names: [{ given: "Sis", surname: "Kin", preferred: true }], facts: [], parents: [], spouses: [], children: [] });
    for (const parent of [2, 3]) {
      withSister.people.find((person) => person.id === parent)!.children!.push({ person: { id: 99 }, relationship_id: 1001 });
      withSister.people.find((person) => person.id === 99)!.parents!.push({ person: { id: parent }, relationship_id: 1001 });
    }
    const sheet = built(chartOf(withSister, "verticalPedigree", { generations: 2, includeSiblings: true })).layout.sheets[0];
    expect(overlapping(sheet.boxes)).toBeNull();
    const [primary, sister] = [byPerson(sheet, 1), byPerson(sheet, 99)];
    expect(sister.y).toBe(primary.y);
    expect(sister.x).toBeGreaterThan(primary.x + primary.width);
    expect(sheet.lines.some((line) => line.points.every(([x]) => x === centre(sister)) && line.points.some(([, y]) => y === sister.y))).toBe(true);
    expect(built(chartOf(withSister, "verticalPedigree", { generations: 2 })).layout.sheets[0].boxes.some((box) => box.personId === 99)).toBe(false);
  });

  it("labels the generation rows when asked", () => {
    const sheet = built(chartOf(data, "verticalPedigree", { generations: 4, showGenerationLabels: true })).layout.sheets[0];
    expect(sheet.texts.map((text) => text.text).sort()).toEqual(["2nd Great-Grandparents", "Grandparents", "Great-Grandparents", "Parents"]);
  });
});

describe("book layout", () => {
  it("continues each last-row person with parents on a page of their own, labelled both ways", () => {
    const chart = built(chartOf(ancestry(6), "verticalPedigree", { generations: 6, layout: "book", generationsPerPage: 3 }));
    const { sheets } = chart.layout;
    // Page 1 ends with the 4 grandparents, each continued on a page ending with 4 great-great-
    // grandparents, each continued once more: 1 + 4 + 16 pages.
    expect(sheets).toHaveLength(21);
    const first = sheets[0].texts.map((text) => text.text);
    expect(first.filter((text) => text === "Continued on")).toHaveLength(4);
    expect(first.filter((text) => /^page \d+$/.test(text)).sort()).toEqual(["page 2", "page 3", "page 4", "page 5"]);
    for (const sheet of sheets.slice(1, 5)) expect(sheet.texts.map((text) => text.text)).toContain("Continued from page 1");
    expect(sheets[5].texts.map((text) => text.text)).toContain("Continued from page 2");
    expect(sheets[20].texts.map((text) => text.text)).toEqual(["Continued from page 5"]);
    expect(chart.paging.pageNumbers).toBe(true);
    expect(chart.paging.pages).toHaveLength(21);
    // One scale for every page.
    expect(chart.paging.scale).toBeLessThanOrEqual(1);
  });

  it("is the vertical pedigree's only: another kind reads book as a poster", () => {
    expect(built(chartOf(ancestry(2), "verticalPedigree", { layout: "book" })).paging.book).toBe(true);
  });
});

describe("the limits", () => {
  it("refuses over 20,000 boxes with the empty-branches advice", () => {
    const outcome = chartOf(ancestry(1), "verticalPedigree", { generations: 15 });
    expect(outcome).toEqual({ message: "This chart has 65,535 boxes, more than the 20,000 that can be drawn. Choose fewer generations or turn off Include empty branches." });
  });

  it("refuses a poster over 1,000 pages and a book over 1,000 pages", () => {
    expect(chartOf(ancestry(1), "verticalPedigree", { generations: 13, scale: 400 })).toEqual({
      message: expect.stringMatching(/^This chart needs [\d,]+ pages, more than the 1,000 that can be printed\. Choose Fit to one page, a smaller scale, or fewer generations or turn off Include empty branches\.$/),
    });
    expect(chartOf(ancestry(1), "verticalPedigree", { generations: 13, layout: "book", generationsPerPage: 2 })).toEqual({
      message: "This chart needs more than 1,000 pages in Book layout. Choose more generations per page, Poster or Fit to one page, or fewer generations or turn off Include empty branches.",
    });
  });
});

describe("the hourglass charts", () => {
  // Two generations of ancestors; below, 1 and 50 with 51 and 52, and 51 and 53 with 54.
  const data = ancestry(2);
  const add = (id: number, given: string, sex: string) =>
    data.people.push({ id, sex, names: [{ given, surname: "Kin", preferred: true }], facts: [], parents: [], spouses: [], children: [] });
  add(50, "Wife", "F");
  add(51, "Son", "M");
  add(52, "Daughter", "F");
  add(53, "Inlaw", "F");
  add(54, "Grandson", "M");
  const person = (id: number) => data.people.find((entry) => entry.id === id)!;
  const marry = (a: number, b: number, couple: number, children: number[]) => {
    data.couples.push({ id: couple, person1_id: a, person2_id: b, facts: [] });
    person(a).spouses!.push({ person: { id: b }, relationship_id: couple });
    person(b).spouses!.push({ person: { id: a }, relationship_id: couple });
    for (const child of children) {
      for (const parent of [a, b]) {
        person(parent).children!.push({ person: { id: child }, relationship_id: couple });
        person(child).parents!.push({ person: { id: parent }, relationship_id: couple });
      }
    }
  };
  marry(1, 50, 2000, [51, 52]);
  marry(51, 53, 2001, [54]);
  add(60, "Brother", "M");
  for (const parent of [2, 3]) {
    person(parent).children!.push({ person: { id: 60 }, relationship_id: 1001 });
    person(60).parents!.push({ person: { id: parent }, relationship_id: 1001 });
  }

  it("hangs the descendants below the primary person, spouses beside, children centred under their couple", () => {
    const sheet = built(chartOf(data, "hourglass", { generations: 2, descendantGenerations: 2 })).layout.sheets[0];
    expect(overlapping(sheet.boxes)).toBeNull();
    expect(sheet.boxes.map((box) => box.personId).sort((a, b) => a! - b!)).toEqual([1, 2, 3, 4, 5, 6, 7, 50, 51, 52, 53, 54]);
    const box = (id: number) => byPerson(sheet, id);
    expect(box(50).y).toBe(box(1).y);
    expect(box(50).x).toBeGreaterThan(box(1).x + box(1).width);
    expect(box(51).y).toBeGreaterThan(box(1).y);
    expect(box(54).y).toBeGreaterThan(box(51).y);
    expect(box(2).y).toBeLessThan(box(1).y);
    expect(box(51).x + box(51).width).toBeLessThan(box(52).x);
    // The ancestors stand over the primary person, not over the family.
    expect(centre(box(1))).toBeCloseTo((centre(box(2)) + centre(box(3))) / 2, 6);
    expect(sheet.lines.filter((line) => line.style === "double")).toHaveLength(2);
    const withoutSpouses = built(chartOf(data, "hourglass", { generations: 2, descendantGenerations: 2, includeSpouses: false })).layout.sheets[0];
    expect(withoutSpouses.boxes.some((entry) => entry.personId === 50)).toBe(false);
    expect(withoutSpouses.boxes.some((entry) => entry.personId === 53)).toBe(true);
  });

  it.each([
    ["hourglass", true],
    ["horizontalHourglass", false],
  ] as const)("sets the siblings of the %s's primary person on their row, away from the spouse, hanging from their parents", (kind, vertical) => {
    const sheet = built(chartOf(data, kind, { generations: 2, descendantGenerations: 2, includeSiblings: true, alignNodes: "center" })).layout.sheets[0];
    expect(overlapping(sheet.boxes)).toBeNull();
    const box = (id: number) => byPerson(sheet, id);
    const [along, across] = vertical ? (["x", "y"] as const) : (["y", "x"] as const);
    const size = vertical ? "width" : "height";
    expect(box(60)[across]).toBe(box(1)[across]);
    expect(box(60)[along] + box(60)[size]).toBeLessThan(box(1)[along]);
    expect(box(50)[along]).toBeGreaterThan(box(1)[along]);
    const middle = (entry: ChartBox) => entry[along] + entry[size] / 2;
    const drop = sheet.lines.find((line) => line.points.every((point) => point[vertical ? 0 : 1] === middle(box(60))));
    expect(drop?.points.some((point) => point[vertical ? 1 : 0] === box(60)[across])).toBe(true);
    expect(built(chartOf(data, kind, { generations: 2, descendantGenerations: 2, includeSiblings: false })).layout.sheets[0].boxes.some((entry) => entry.personId === 60)).toBe(false);
  });

  it("stacks the last descendant generation under its parent when asked", () => {
    const sheet = built(chartOf(data, "hourglass", { generations: 1, descendantGenerations: 1, lastGenerationVertical: true })).layout.sheets[0];
    expect(overlapping(sheet.boxes)).toBeNull();
    const box = (id: number) => byPerson(sheet, id);
    expect(box(51).x).toBe(box(52).x);
    expect(box(52).y).toBeGreaterThan(box(51).y + box(51).height);
    expect(box(51).x).toBeGreaterThan(box(1).x);
    expect(box(51).y).toBeGreaterThan(box(1).y + box(1).height);
  });

  it("lays the horizontal hourglass out left to right: ancestors on one side, descendants on the other", () => {
    const sheet = built(chartOf(data, "horizontalHourglass", { generations: 2, descendantGenerations: 2 })).layout.sheets[0];
    expect(overlapping(sheet.boxes)).toBeNull();
    const box = (id: number) => byPerson(sheet, id);
    expect(box(2).x + box(2).width).toBeLessThan(box(1).x);
    expect(box(4).x + box(4).width).toBeLessThan(box(2).x);
    expect(box(51).x).toBeGreaterThan(box(1).x + box(1).width);
    expect(box(2).y + box(2).height).toBeLessThan(box(3).y);
    const middle = (entry: ChartBox) => entry.y + entry.height / 2;
    expect(middle(box(1))).toBeCloseTo((middle(box(2)) + middle(box(3))) / 2, 6);
  });
});

describe("the horizontal hourglass's overlap and node alignment", () => {
  // 1 and 2 with 3 (who has three children with 5) and 4, who has none.
  const data = reportData(
    [1, 2, 3, 4, 5, 6, 7, 8].map((id) => ({ id, given: `Given${id}`, surname: "Kin", sex: id % 2 === 0 ? "F" : "M" })),
    [
      { id: 1, partners: [1, 2], children: [3, 4] },
      { id: 2, partners: [3, 5], children: [6, 7, 8] },
    ],
  );
  const chart = (changes: Parameters<typeof chartOf>[2]) => built(chartOf(data, "horizontalHourglass", { generations: 0, descendantGenerations: 2, includeSpouses: false, ...changes }));

  it("packs the columns as close as they allow with Columns Overlap, the parent centred between its first and last child", () => {
    const [apart, packed] = [chart({ overlap: "none" }), chart({ overlap: "columns" })].map((built) => built.layout.sheets[0]);
    for (const sheet of [apart, packed]) expect(overlapping(sheet.boxes)).toBeNull();
    const gap = (sheet: Sheet) => byPerson(sheet, 4).y - (byPerson(sheet, 3).y + byPerson(sheet, 3).height);
    expect(gap(packed)).toBeLessThan(gap(apart));
    const middle = (box: ChartBox) => box.y + box.height / 2;
    // 3's family is 3 with 5 beside.
    const family = (byPerson(packed, 3).y + byPerson(packed, 5).y + byPerson(packed, 5).height) / 2;
    expect(middle(byPerson(packed, 1))).toBeCloseTo((family + middle(byPerson(packed, 4))) / 2, 6);
    expect(family).toBeCloseTo((middle(byPerson(packed, 6)) + middle(byPerson(packed, 8))) / 2, 6);
  });

  it.each([
    ["center", "elbow", false],
    ["top", "elbow", true],
    ["straight", "straight", false],
    ["bezier", "curve", false],
  ] as const)("meets the boxes with Align nodes %s", (alignNodes, shape, atName) => {
    const { layout, fonts } = chart({ alignNodes });
    const sheet = layout.sheets[0];
    const level = (box: ChartBox) => box.y + (atName ? box.texts[0].y - 0.35 * fonts.name.size : box.height / 2);
    for (const id of [3, 4]) {
      const [parent, child] = [byPerson(sheet, 1), byPerson(sheet, id)];
      const line = sheet.lines.find((entry) => entry.points.at(-1)![0] === child.x && entry.points.at(-1)![1] === level(child));
      expect(line, `the line to ${id}`).toBeDefined();
      if (shape === "straight") expect(line!.points).toEqual([[parent.x + parent.width, level(parent)], [child.x, level(child)]]);
      if (shape === "curve") expect([line!.style, line!.points.length, line!.points[0]]).toEqual(["curve", 4, [parent.x + parent.width, level(parent)]]);
      if (shape === "elbow") expect(line!.points.length === 2 && line!.points[0][1] === line!.points[1][1]).toBe(true);
    }
  });
});
