import { describe, expect, it } from "vitest";
import { DEFAULT_DATE_PREFERENCES } from "../../format/dateDisplay";
import { CURRENT_YEAR, fact, reportData } from "../../testing/reportFixture";
import { PeopleCache } from "../buildReport";
import type { ReportMedia } from "../reportData";
import { newBook, type Book, type BookItem } from "./bookModel";
import { HIDDEN_FILE, HIDDEN_PERSON, LOOSER_STORY, MISSING_FILE, peopleUnder, planBook } from "./bookPlan";

// 1 is dead and shown, 2 is private, 3 is living (masked when the book privatizes).
const media = (id: number, extra: Partial<ReportMedia> = {}): ReportMedia => ({ id, file_name: `f${id}.jpg`, guid: `g${id}`, links: [], ...extra });
const data = reportData(
  [
    { id: 1, given: "Ada", surname: "Stone", facts: [fact("DEAT", "1900")] },
    { id: 2, given: "Hidden", surname: "Heir", private: true, facts: [fact("DEAT", "1900")] },
    { id: 3, given: "Lena", surname: "Young", facts: [fact("BIRT", "1990")] },
  ],
  [],
  {
    media: [
      media(10, { links: [{ kind: "person", id: 1 }] }),
      media(11, { private: true }),
      media(12, { links: [{ kind: "person", id: 2 }] }),
      media(13, { links: [{ kind: "person", id: 1, private: true }] }),
      media(14),
    ],
  },
);

let counter = 0;
const item = (fields: Partial<BookItem> & Pick<BookItem, "type">): BookItem => ({ id: `i${(counter += 1)}`, title: "", private: false, ...fields }) as BookItem;
const story = (rootId: number, builtWith: { includePrivate: boolean; privatizeLiving: boolean } | null, title = "A story") => item({ type: "story", title, rootId, sections: [], builtWith });

function bookOf(items: BookItem[], privacy: { includePrivate?: boolean; privatizeLiving?: boolean } = {}, changes: Partial<Book> = {}): Book {
  const book = newBook(CURRENT_YEAR);
  return { ...book, items, options: { ...book.options, ...privacy }, ...changes };
}

const plan = (book: Book) => planBook(book, data, peopleUnder(new PeopleCache(data), book, CURRENT_YEAR, DEFAULT_DATE_PREFERENCES));
const strict = { includePrivate: false, privatizeLiving: true };

describe("the withheld table", () => {
  it("lists each withheld item by title (else type) with its reason, private items never", () => {
    const items = [
      item({ type: "text", title: "Secret", private: true, text: "" }),
      story(1, strict, "Kept story"),
      story(2, strict, "Of the hidden"),
      story(3, strict, ""),
      story(1, { includePrivate: true, privatizeLiving: true }, "Drafted loosely"),
      story(1, null, "Unrecorded"),
      item({ type: "media", title: "Gone", mediaId: 99, caption: "" }),
      item({ type: "media", title: "Shown", mediaId: 10, caption: "" }),
      item({ type: "media", title: "Private file", mediaId: 11, caption: "" }),
      item({ type: "media", title: "Of the hidden", mediaId: 12, caption: "" }),
      item({ type: "media", title: "Private link", mediaId: 13, caption: "" }),
      item({ type: "media", title: "Unlinked", mediaId: 14, caption: "" }),
    ];
    const planned = plan(bookOf(items, strict));
    expect(planned.withheld).toEqual([
      { label: "Of the hidden", reason: HIDDEN_PERSON },
      { label: "Story", reason: HIDDEN_PERSON },
      { label: "Drafted loosely", reason: LOOSER_STORY },
      { label: "Unrecorded", reason: LOOSER_STORY },
      { label: "Gone", reason: MISSING_FILE },
      { label: "Private file", reason: HIDDEN_FILE },
      { label: "Of the hidden", reason: HIDDEN_FILE },
      { label: "Private link", reason: HIDDEN_FILE },
    ]);
    expect(planned.items.map((entry) => entry.title)).toEqual(["Kept story", "Shown", "Unlinked"]);
  });

  it("keeps everything when the book includes private records and masks nobody", () => {
    const items = [item({ type: "text", title: "Secret", private: true, text: "" }), story(2, null), item({ type: "media", title: "M", mediaId: 11, caption: "" })];
    const planned = plan(bookOf(items, { includePrivate: true, privatizeLiving: false }));
    expect([planned.withheld, planned.items.length]).toEqual([[], 3]);
  });

  it("withholds nothing visible from a book of private items only", () => {
    const planned = plan(bookOf([item({ type: "blank", title: "B", private: true })]));
    expect([planned.withheld, planned.items]).toEqual([[], []]);
  });
});

describe("names of hidden people in the book's own texts", () => {
  it("prints Private or Living in every place and lists the places by label", () => {
    const items = [
      item({ type: "text", title: "About Hidden Heir", text: "Lena Young and Ada Stone" }),
      item({ type: "story", title: "S", rootId: 1, builtWith: strict, sections: [{ title: "Lena Young", text: "x" }] }),
      item({ type: "media", title: "M", mediaId: 10, caption: "with Hidden Heir" }),
    ];
    const book = bookOf(items, strict, { name: "The Young book of Lena Young" });
    book.options.footer = "For Hidden Heir";
    book.preparer = { ...book.preparer, name: "Lena Young" };
    const planned = plan(book);
    expect([planned.name, planned.footer, planned.preparer.name]).toEqual(["The Young book of Living", "For Private", "Living"]);
    const [text, storyItem, picture] = planned.items as unknown as [{ title: string; text: string }, { sections: { title: string }[] }, { caption: string }];
    expect([text.title, text.text, storyItem.sections[0]!.title, picture.caption]).toEqual(["About Private", "Living and Ada Stone", "Living", "with Private"]);
    expect(planned.masked).toEqual([
      { place: "Book name", names: ["Lena Young"] },
      { place: "Footer text", names: ["Hidden Heir"] },
      { place: "Item 1 title", names: ["Hidden Heir"] },
      { place: "Item 1 text", names: ["Lena Young"] },
      { place: "Item 2 section 1 title", names: ["Lena Young"] },
      { place: "Item 3 caption", names: ["Hidden Heir"] },
      { place: "Preparer name", names: ["Lena Young"] },
    ]);
    expect(book.items[0]).toMatchObject({ title: "About Hidden Heir" });
  });
});
