// The stand-in document composed for real: pdfmake runs under Node, so the page count is that
// of the PDF file itself.
import { describe, expect, it } from "vitest";
import type { PersonSummary } from "../backend/records";
import { installFakeShell } from "../testing/fakeShell";

// Before the bridge is loaded, which looks for the back end once.
const fake = installFakeShell();
const { makePdf } = await import("./pdfMaker");
const { rosterDocument, rosterPeople, ROSTER_PEOPLE } = await import("./peopleRoster");

interface Table {
  table: { headerRows: number; body: unknown[][] };
  pageBreak?: string;
}

function people(count: number, name = (id: number) => `Person ${id}`): PersonSummary[] {
  return Array.from({ length: count }, (_, index) => ({ id: index + 1, display_name: name(index + 1), birth: "12 MAR 1801", death: null }));
}

const tables = (definition: object) => (definition as { content: Table[] }).content;
const pdfPages = (bytes: Uint8Array) => Buffer.from(bytes).toString("latin1").match(/\/Type \/Page\b/g)?.length ?? 0;

describe("the people roster", () => {
  it.each([
    [1, [1]],
    [40, [40]],
    [41, [40, 1]],
    [ROSTER_PEOPLE, Array(50).fill(40)],
  ])("lays %i people out 40 to a page", (count, rows) => {
    const pages = tables(rosterDocument(people(count)));
    expect(pages.map((page) => page.table.body.length - page.table.headerRows)).toEqual(rows);
    expect(pages.map((page) => page.pageBreak)).toEqual(rows.map((_, index) => (index === 0 ? undefined : "before")));
  });

  it("gives each row the name and the life span the row carries, cutting long names", () => {
    const rows: PersonSummary[] = [
      { id: 1, display_name: "Ada Smith", birth: "ABT 1815", death: "27 NOV 1852" },
      { id: 2, display_name: "Tom Smith", birth: null, death: null },
      { id: 3, display_name: "", death: "1900" },
      { id: 4, display_name: "X".repeat(80), birth: "1700" },
    ];
    const [page] = tables(rosterDocument(rows));
    expect(page.table.body.slice(1)).toEqual(
      [
        ["Ada Smith", "1815 – 1852"],
        ["Tom Smith", ""],
        ["Unnamed", " – 1900"],
        [`${"X".repeat(59)}…`, "1700 – "],
      ].map(([name, span]) => [{ text: name, noWrap: true }, span]),
    );
  });

  it("says so when the tree has nobody", async () => {
    expect(tables(rosterDocument([]))).toEqual([{ text: "There are no people in this tree yet." }]);
    expect(pdfPages(await makePdf(rosterDocument([])))).toBe(1);
  });

  it("makes a PDF of one page per 40 people, however long the names", async () => {
    const long = (id: number) => `WWWWW Maximiliana Wilhelmina Friederike ${id} von Hohenzollern-Sigmaringen`;
    const bytes = await makePdf(rosterDocument(people(ROSTER_PEOPLE, long)));
    expect(new TextDecoder().decode(bytes.subarray(0, 5))).toBe("%PDF-");
    expect(pdfPages(bytes)).toBe(50);
  });

  it("asks for the first people a page at a time and stops at a short page", async () => {
    const asked: unknown[] = [];
    fake.answer("list_persons", (args) => {
      asked.push(args);
      return people(Math.min(Number(args.limit), 1234 - Number(args.offset)));
    });
    expect(await rosterPeople()).toHaveLength(1234);
    expect(asked).toEqual([0, 500, 1000].map((offset) => ({ query: "", limit: 500, offset })));
    asked.length = 0;
    fake.answer("list_persons", (args) => (asked.push(args), people(Number(args.limit))));
    expect(await rosterPeople(1200)).toHaveLength(1200);
    expect(asked.map((args) => (args as { limit: number }).limit)).toEqual([500, 500, 200]);
  });
});
