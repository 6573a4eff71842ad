import { describe, expect, it } from "vitest";
import { CURRENT_YEAR } from "../../testing/reportFixture";
import { newBook, type Book, type BookItem } from "./bookModel";
import { bookDocument, CHART_ADVICE, FILE_UNAVAILABLE, NO_VISIBLE_ITEMS, type BookInputs, type Prepared } from "./bookDocument";
import type { BookPlan } from "./bookPlan";

type Node = { text?: unknown; stack?: Node[]; tocItem?: string[]; image?: string; pageBreak?: string; toc?: { id: string }; fontSize?: number; margin?: number[]; italics?: boolean };

const jpeg: Prepared = { bytes: new Uint8Array([0xff, 0xd8]), width: 100, height: 50 };
const item = (fields: Partial<BookItem> & Pick<BookItem, "type">): BookItem => ({ id: `i-${fields.type}-${fields.title}`, title: "", private: false, ...fields }) as BookItem;

// Ten-point text, one-inch margins and no running title keep the expected sizes plain.
function tenPoint(): Book {
  const book = newBook(CURRENT_YEAR);
  return { ...book, options: { ...book.options, fontSize: 10, margin: 1, titleEveryPage: false } };
}

function make(items: BookItem[], changes: Partial<BookInputs> = {}, book: Book = tenPoint()) {
  const plan: BookPlan = { name: "Kin", footer: "", preparer: book.preparer, items, withheld: [], masked: [] };
  return bookDocument({ plan, options: book.options, decoration: book.decoration, printed: new Date(2026, 0, 5), reports: new Map(), charts: new Map(), pictures: {}, pdfPages: {}, reportPictures: {}, ...changes }) as {
    content: Node[];
    info: object;
    images: Record<string, string>;
    background?: (page: number, size: { width: number; height: number }) => { stack: Node[] } | null;
  };
}

const texts = (node: Node): string[] => [
  ...(typeof node.text === "string" ? [node.text] : Array.isArray(node.text) ? (node.text as (string | Node)[]).map((part) => (typeof part === "string" ? part : String(part.text))) : []),
  ...(node.stack ?? []).flatMap(texts),
];

describe("the book document", () => {
  it("starts every item on a new page under its heading, each entered in the contents", () => {
    const items = [item({ type: "toc", title: "" }), item({ type: "text", title: "Roots", text: "# Part\nBody" }), item({ type: "placeholder", title: "Later", text: "" }), item({ type: "blank", title: "B" })];
    const document = make(items);
    expect(document.content.map((page) => page.pageBreak)).toEqual([undefined, "before", "before", "before"]);
    const [toc, text, placeholder] = document.content.map((page) => page.stack!);
    expect(toc![0]).toMatchObject({ text: "Contents", bold: true, fontSize: 16, tocItem: ["toc-0"] });
    expect(toc![1]).toEqual({ toc: { id: "toc-0" } });
    expect(text![0]).toMatchObject({ text: "Roots", tocItem: ["toc-0"] });
    expect(texts(placeholder![1]!)).toEqual(["Reserved page"]);
    expect(document.info).toEqual({ title: "Kin", creator: "Kivora" });
  });

  it("puts the title 22 % down and the preparer block 20 % further only with preparer data", () => {
    const book = tenPoint();
    const title = item({ type: "title", title: "Our family", text: "Prepared with Kivora" });
    const bare = make([title], {}, book).content[0]!.stack!;
    expect(bare).toHaveLength(2);
    const printable = 792 - 72 - 72 - (10 * 1.15 + 10);
    expect(bare[0]).toMatchObject({ fontSize: 26, alignment: "center", margin: [0, 0.22 * printable, 0, 8] });
    const prepared = { ...book, preparer: { ...book.preparer, name: "Ann Lee", address: "1 Road\n\nTown" } };
    const block = make([title], {}, prepared).content[0]!.stack!.at(-1)!;
    expect(texts(block)).toEqual(["Prepared by", "Ann Lee", "1 Road", "Town", "January 5, 2026"]);
    expect(block.margin![1]).toBeCloseTo(0.2 * printable);
  });

  it("prints at most 40 pages of a PDF file, the unavailable line for a missing one, and a chart's notice", () => {
    const pages = Array.from({ length: 55 }, () => jpeg);
    const items = [item({ type: "media", title: "Deed", mediaId: 5, caption: "The *deed*" }), item({ type: "media", title: "Lost", mediaId: 6, caption: "" }), item({ type: "chart", title: "Tree" })];
    const document = make(items, { pdfPages: { 5: pages }, charts: new Map([["i-chart-Tree", { notice: "This chart has too many boxes." }]]) });
    const [deed, lost, chart] = document.content.map((page) => page.stack!);
    const images = deed!.filter((node) => node.image);
    expect(images).toHaveLength(40);
    expect(images.filter((node) => node.pageBreak === "before")).toHaveLength(39);
    expect(Object.keys(document.images)).toHaveLength(40);
    expect(texts(deed!.at(-1)!)).toEqual(["The ", "deed"]);
    expect(lost![1]).toMatchObject({ text: FILE_UNAVAILABLE, italics: true });
    expect(chart!.slice(1).flatMap(texts)).toEqual(["Chart not included: Tree", "This chart has too many boxes.", CHART_ADVICE]);
  });

  it("heads an untitled report or chart item with its own title, else Untitled", () => {
    const chart = { title: "Pedigree of Ada", pages: [{ svg: "<svg/>", width: 612, height: 792 }] };
    const items = [item({ type: "chart", title: " " }), item({ type: "chart", title: "" })];
    items[1]!.id = "gone";
    const document = make(items, { charts: new Map([[items[0]!.id, chart]]) });
    expect(document.content.map((page) => texts(page.stack![0]!)[0])).toEqual(["Pedigree of Ada", "Untitled"]);
  });

  it("says so when nothing is visible, and decorates every page when asked", () => {
    expect(make([]).content).toEqual([{ text: NO_VISIBLE_ITEMS }]);
    expect(make([]).background).toBeUndefined();
    const book = newBook(CURRENT_YEAR);
    const decorated = { ...book, decoration: { border: "single" as const, backgroundMediaId: 7, backgroundOpacity: 0.2 } };
    const document = make([], { pictures: { 7: jpeg } }, decorated);
    const nodes = document.background!(1, { width: 612, height: 792 })!.stack;
    expect(nodes.map((node) => Object.keys(node).sort())).toEqual([["absolutePosition", "height", "image", "opacity", "width"], ["absolutePosition", "canvas"]]);
    expect(document.images.background).toMatch(/^data:image\/jpeg;base64,/);
  });
});
