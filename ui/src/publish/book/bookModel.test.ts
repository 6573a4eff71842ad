import { describe, expect, it } from "vitest";
import { newBook, newId, newPage, readBooks, TEXT_LIMIT } from "./bookModel";

const YEAR = 2026;
const report = { id: "r1", name: "Kings", kind: "individuals", rootId: 3, options: { fontSize: 11 } };

describe("reading stored books", () => {
  it("drops entries without a text name or an items list, and makes missing ids anew", () => {
    const books = readBooks([{ name: 7, items: [] }, { name: "No items" }, { name: "Kept", items: [] }, { id: "book-1-abcdefg", name: "Second", items: [] }], YEAR);
    expect(books.map((book) => book.name)).toEqual(["Kept", "Second"]);
    expect(books[0]!.id).toMatch(/^book-\d+-[0-9a-z]{7}$/);
    expect(books[1]!.id).toBe("book-1-abcdefg");
  });

  it("drops items without a title, of an unknown type or with invalid fields, and keeps the rest in order", () => {
    const items = [
      { id: "a", type: "text", title: "Kept text", text: "body" },
      { type: "text", text: "no title" },
      { id: "b", type: "poem", title: "Unknown" },
      { id: "c", type: "media", title: "Zero media", mediaId: 0 },
      { id: "d", type: "report", title: "Unknown kind", definition: { name: "X", kind: "nonsense" } },
      { id: "e", type: "story", title: "Story", rootId: 5, sections: [{ title: "Life", text: "Born." }, { title: 3 }] },
      { id: "f", type: "report", title: "Kings", definition: report },
      { type: "blank", title: "Blank", private: true },
      { id: "g", type: "text", title: "Bad text", text: 12 },
    ];
    const [book] = readBooks([{ name: "B", items }], YEAR);
    expect(book!.items.map((item) => item.title)).toEqual(["Kept text", "Story", "Kings", "Blank"]);
    const [, story, saved, blank] = book!.items;
    expect(story).toMatchObject({ type: "story", rootId: 5, sections: [{ title: "Life", text: "Born." }], builtWith: null });
    expect(saved).toMatchObject({ type: "report", definition: { name: "Kings", kind: "individuals", rootId: 3, options: { fontSize: 11 } } });
    expect(blank).toMatchObject({ type: "blank", private: true });
    expect(blank!.id).toMatch(/^item-\d+-[0-9a-z]{7}$/);
  });

  it("cuts long texts to their limits and reads decoration and preparer in range", () => {
    const long = "x".repeat(TEXT_LIMIT + 10);
    const [book] = readBooks(
      [
        {
          name: long,
          items: [
            { type: "text", title: "T", text: long },
            { type: "media", title: "M", mediaId: 4, caption: long },
            { type: "story", title: "S", rootId: 1, sections: [{ title: long, text: "" }] },
          ],
          decoration: { border: "wavy", backgroundMediaId: 9, backgroundOpacity: 3 },
          preparer: { name: long, phone: long, show: false },
        },
      ],
      YEAR,
    );
    expect(book!.name).toHaveLength(TEXT_LIMIT);
    const [text, media, story] = book!.items as unknown as [{ text: string }, { caption: string }, { sections: { title: string }[] }];
    expect([text.text.length, media.caption.length, story.sections[0]!.title.length]).toEqual([TEXT_LIMIT, 2000, 500]);
    expect(book!.decoration).toEqual({ border: "none", backgroundMediaId: 9, backgroundOpacity: 0.5 });
    expect(book!.preparer).toEqual({ name: "x".repeat(500), address: "", phone: "x".repeat(200), email: "", show: false });
  });
});

describe("new books and pages", () => {
  it("starts with a title page and contents, print time off", () => {
    const book = newBook(YEAR);
    expect(book.name).toBe("Family book");
    expect(book.items.map((item) => [item.type, item.title])).toEqual([
      ["title", "Family book"],
      ["toc", "Contents"],
    ]);
    expect(book.items[0]).toMatchObject({ text: "Prepared with Kivora" });
    expect(book.options.printTime).toBe(false);
    expect(readBooks([JSON.parse(JSON.stringify(book))], YEAR)[0]).toEqual(book);
  });

  it("titles added pages and makes ids of seven digits or letters", () => {
    expect((["title", "toc", "text", "blank", "placeholder"] as const).map((type) => newPage(type).title)).toEqual(["Title page", "Contents", "Text page", "Blank page", "Reserved page"]);
    expect(newPage("placeholder")).toMatchObject({ text: "" });
    expect(newId("book", 5, () => 0.999)).toBe("book-5-zzzzzzz");
  });
});
