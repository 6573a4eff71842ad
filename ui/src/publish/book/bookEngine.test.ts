import { describe, expect, it } from "vitest";
import { DEFAULT_DATE_PREFERENCES } from "../../format/dateDisplay";
import { CURRENT_YEAR, fact, reportData, treeLoad } from "../../testing/reportFixture";
import { defaultChartOptions } from "../charts/chartOptions";
import { BookEngine, type BookReply } from "./bookEngine";
import { newBook, type BookItem } from "./bookModel";

// Two people named John Smith: 1 dead and shown, 2 private and hidden from the book.
const data = reportData([
  { id: 1, given: "John", surname: "Smith", facts: [fact("BIRT", "1850"), fact("DEAT", "1920")] },
  { id: 2, given: "John", surname: "Smith", private: true, facts: [fact("DEAT", "1900")] },
]);
const text: BookItem = { id: "t", type: "text", title: "Notes", private: false, text: "The line of John Smith" };
const chart = (isPrivate: boolean): BookItem => ({
  id: "c",
  type: "chart",
  title: "Chart",
  private: isPrivate,
  definition: { id: "s", name: "Chart", kind: "verticalPedigree", rootId: 1, options: defaultChartOptions("verticalPedigree") },
});

async function maskedPlaces(items: BookItem[]) {
  const replies: BookReply[] = [];
  const engine = new BookEngine((reply) => replies.push(reply));
  await engine.handle({ type: "bookLoad", tree: treeLoad(data) });
  const book = newBook(CURRENT_YEAR);
  await engine.handle({ type: "bookPlan", id: 1, request: { book: { ...book, items }, currentYear: CURRENT_YEAR, prefs: DEFAULT_DATE_PREFERENCES } });
  const plan = replies.find((reply) => reply.type === "bookPlan");
  return plan?.type === "bookPlan" ? plan.masked : null;
}

describe("the book's texts beside its chart items", () => {
  it.each([
    ["a chart item shows the person", [text, chart(false)], []],
    ["no chart item shows them", [text], [{ place: "Item 1 text", names: ["John Smith"] }]],
    ["the chart item is left out as private", [text, chart(true)], [{ place: "Item 1 text", names: ["John Smith"] }]],
  ])("keep a name as typed only when %s", async (_, items, masked) => {
    expect(await maskedPlaces(items)).toEqual(masked);
  });
});
