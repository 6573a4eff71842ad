import { describe, expect, it } from "vitest";
import { columnWidths, cutCell, pieceLength, reportDocument, type DocumentOptions } from "./pdfDocument";
import { makePdf } from "./pdfMaker";
import type { ReportModel, TableBlock } from "./reportModel";
import { options } from "../testing/reportFixture";

type Node = Record<string, unknown>;
interface Definition {
  pageMargins: number[];
  pageOrientation: string;
  info: Record<string, string>;
  defaultStyle: { font: string; fontSize: number };
  header?: () => { stack: Node[] };
  footer?: (page: number, count: number) => { stack: Node[] };
  content: Node[];
}

const printed = new Date(2026, 0, 31, 14, 5, 9);
const documentOf = (model: ReportModel, changes: Partial<DocumentOptions> = {}) =>
  reportDocument({ model, options: { ...options(), ...changes }, printed }) as unknown as Definition;

function tableModel(rows: string[][], extra: Partial<ReportModel> = {}): ReportModel {
  const block: TableBlock = { type: "table", header: "grey", divider: "dotted", columns: [{ label: "Name" }, { label: "Notes", width: "3fr" }], rows: rows.map((cells) => ({ cells })) };
  return { title: "Index of Individuals", titleRule: true, names: [], blocks: [block], ...extra };
}

const texts = (nodes: Node[]) => nodes.map((node) => node.text).filter((text) => typeof text === "string");
const pdfPages = (bytes: Uint8Array) => Buffer.from(bytes).toString("latin1").match(/\/Type \/Page\b/g)?.length ?? 0;

describe("the document's pages", () => {
  it.each([
    [{ margin: 1, titleEveryPage: false, showFooter: false }, [72, 72, 72, 72]],
    [{ margin: 0.5, titleEveryPage: true, showFooter: false }, [36, 36 + 9 * 1.6 * 1.15 + 6 + 8, 36, 36]],
    [{ margin: 0.5, titleEveryPage: false, showFooter: true }, [36, 36, 36, 36 + 9 * 1.15 + 10]],
  ])("takes the margin %o on every side, plus the title and footer", (changes, margins) => {
    const made = documentOf(tableModel([]), changes);
    made.pageMargins.forEach((margin, index) => expect(margin).toBeCloseTo(margins[index]));
  });

  it("names the font, the title and the creator", () => {
    const made = documentOf(tableModel([]), { fontFamily: "serif", fontSize: 12, orientation: "landscape" });
    expect(made.defaultStyle).toMatchObject({ font: "NotoSerif", fontSize: 12 });
    expect(made.pageOrientation).toBe("landscape");
    expect(made.info).toEqual({ title: "Index of Individuals", creator: "Kivora" });
  });
});

describe("the title", () => {
  it("repeats as the page header, and only there, when it fits", () => {
    const made = documentOf(tableModel([["Ann", ""]]));
    expect(texts(made.header!().stack)).toEqual(["Index of Individuals"]);
    expect(texts(made.content)).not.toContain("Index of Individuals");
  });

  it("is cut in the header and shown whole once when too long to repeat", () => {
    const title = "A very long title ".repeat(12).trim();
    const made = documentOf(tableModel([], { title }));
    const header = texts(made.header!().stack)[0] as string;
    expect(header.endsWith("…")).toBe(true);
    expect(header.length).toBeLessThan(title.length);
    expect(texts(made.content)[0]).toBe(title);
  });

  it("stands once at the start when not repeated, followed by the message", () => {
    const made = documentOf(tableModel([], { message: "Select a person to use as the root." }), { titleEveryPage: false });
    expect(made.header).toBeUndefined();
    expect(texts(made.content)).toEqual(["Index of Individuals", "Select a person to use as the root."]);
  });

  it("says there is nothing to report when no block has content", () => {
    expect(texts(documentOf(tableModel([])).content)).toEqual(["Nothing to report."]);
  });
});

describe("table cells", () => {
  it.each([
    ["short", 10, ["short"]],
    ["one two three four", 9, ["one two ", "three ", "four"]],
    ["abcdefghij", 4, ["abcd", "efgh", "ij"]],
  ])("%j in pieces of %i", (text, limit, pieces) => {
    expect(cutCell(text, limit)).toEqual(pieces);
  });

  it("holds between one and six lines of the column a piece", () => {
    expect(pieceLength(99, 9, 700)).toBe(10 * 6);
    expect(pieceLength(99, 9, 60)).toBe(10 * 1);
  });

  it("shares the width: points and percentages first, then the weights, 6 points apart", () => {
    expect(columnWidths([{ label: "a", width: "40px" }, { label: "b", width: "50%" }, { label: "c" }, { label: "d", width: "3fr" }], 518)).toEqual([30, 250, 55, 165]);
    const scaled = columnWidths([{ label: "a", width: "600px" }, { label: "b", width: "600px" }], 606);
    expect(scaled).toEqual([300, 300]);
  });

  it("puts a cell longer than a page into rows of its own, each entry's first row after a divider", () => {
    const long = Array.from({ length: 3000 }, (_, index) => `word${index}`).join(" ");
    const made = documentOf(tableModel([["Ann", long], ["Bea", "short"]]));
    const table = made.content.find((node) => "table" in node) as { table: { headerRows: number; keepWithHeaderRows: number; body: Node[][] }; layout: { hLineWidth: (line: number, node: unknown) => number } };
    expect(table.table).toMatchObject({ headerRows: 1, keepWithHeaderRows: 1 });
    const body = table.table.body;
    expect(body.length).toBeGreaterThan(10);
    expect(body.slice(1).map((row) => row[1].text).join("")).toBe(`${long}short`);
    const node = { table: { body } };
    expect(table.layout.hLineWidth(1, node)).toBe(2.25);
    expect(table.layout.hLineWidth(2, node)).toBe(0);
    expect(table.layout.hLineWidth(body.length - 1, node)).toBe(0.5);
  });

  it("makes a PDF over several pages whose rows all fit a page", async () => {
    const long = Array.from({ length: 3000 }, (_, index) => `word${index}`).join(" ");
    const bytes = await makePdf(documentOf(tableModel([["Ann", long]])));
    expect(pdfPages(bytes)).toBeGreaterThan(2);
  });
});

describe("the footer", () => {
  it("prints the footer text, the page number and the US print date and time", () => {
    const made = documentOf(tableModel([["Ann", ""]], { footer: "Kowalski family" }));
    const columns = (made.footer!(2, 3).stack[1] as { columns: { text: string }[] }).columns;
    expect(columns.map((column) => column.text)).toEqual(["Kowalski family   Page 2 of 3", "Saturday, January 31, 2026 2:05:09 PM"]);
  });

  it("leaves out what is switched off", () => {
    const made = documentOf(tableModel([["Ann", ""]]), { pageNumber: false, printTime: false });
    const columns = (made.footer!(1, 1).stack[1] as { columns: { text: string }[] }).columns;
    expect(columns.map((column) => column.text)).toEqual(["", "Saturday, January 31, 2026"]);
  });

  it("prints a cut footer whole at the end", () => {
    const footer = "Compiled from the parish books of ".repeat(8).trim();
    const made = documentOf(tableModel([["Ann", ""]], { footer }));
    const columns = (made.footer!(1, 1).stack[1] as { columns: { text: string }[] }).columns;
    expect(columns[0].text).toMatch(/… {3}Page 1 of 1$/);
    expect(texts(made.content).at(-1)).toBe(`Footer: ${footer}`);
  });
});

describe("pictures in groups", () => {
  const model: ReportModel = {
    title: "Photo Album",
    titleRule: true,
    names: [],
    blocks: [
      {
        type: "groups",
        groups: [
          { heading: "Drawn", picture: { mediaId: 1, guid: "a" }, lines: [], divider: false },
          { heading: "Missing", picture: { mediaId: 2, guid: "b" }, lines: [], divider: false },
          { heading: "Not loaded", picture: { mediaId: 3, guid: "c" }, lines: [], divider: false },
        ],
      },
    ],
  };

  it("fit the text width and 180 points, once each, and say when they cannot be drawn", () => {
    const made = reportDocument({ model, options: { ...options(), margin: 1 }, printed, pictures: { 1: new Uint8Array([255, 216, 255]), 2: null } }) as unknown as Definition & { images: Record<string, string> };
    const pictures = made.content.filter((node) => node.image || node.italics);
    expect(pictures).toEqual([
      expect.objectContaining({ image: "picture-1", fit: [612 - 144, 180] }),
      expect.objectContaining({ text: "Image unavailable (missing file or unsupported format)", italics: true }),
      expect.objectContaining({ text: "Image unavailable (missing file or unsupported format)", italics: true }),
    ]);
    expect(made.images).toEqual({ "picture-1": "data:image/jpeg;base64,/9j/" });
  });
});
