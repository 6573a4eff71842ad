// @vitest-environment happy-dom
// The book composer with the book engine in the page: the preview and pdfmake stand aside, the
// fake back end answers from a small tree and records what is written.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, until, user } from "../../testing/render";
import { answerSnapshot, CURRENT_YEAR, fact, reportData } from "../../testing/reportFixture";

vi.mock("../../controls/PdfPreview", () => ({ PdfPreview: () => null, preparePdfPreview: () => {}, openPdf: async () => ({}) }));
vi.mock("../pdfMaker", () => ({ makePdf: async () => new Uint8Array([37, 80, 68, 70]) }));
// The engine's replies wait while the test holds them.
const gate = vi.hoisted(() => ({ hold: false, held: [] as { type: string; deliver: () => void }[] }));
vi.mock("./bookClient", async () => {
  const engine = await import("../../testing/inPageEngine");
  return {
    connectBookEngine: () => {
      const connection = engine.connectBookEngine();
      return { ...connection, onReply: (listener: Parameters<typeof connection.onReply>[0]) => connection.onReply((reply) => (gate.hold ? gate.held.push({ type: reply.type, deliver: () => listener(reply) }) : listener(reply))) };
    },
  };
});

const tree = reportData([
  { id: 1, given: "Hidden", surname: "Heir", private: true, facts: [fact("DEAT", "1900")] },
  { id: 2, given: "Ada", surname: "Stone", facts: [fact("DEAT", "1900", { place: "Leeds" })] },
]);

let fake: FakeShell;
let settings: Map<string, string>;
let written: { command: string; args: Record<string, unknown> }[];

beforeEach(() => {
  fake = installFakeShell();
  vi.resetModules();
  settings = new Map();
  written = [];
  answerSnapshot(fake, () => tree);
  fake.answer("report_supplement", () => ({}));
  fake.answer("source_bibliography", () => []);
  fake.answer("list_tasks", () => []);
  fake.answer("ui_setting_get", ({ name }) => settings.get(String(name)) ?? null);
  fake.answer("ui_setting_set", (args) => {
    if (typeof args.value === "string") settings.set(String(args.name), args.value);
    return null;
  });
  fake.answer("export_path_exists", () => false);
  for (const command of ["choose_path", "report_export_pdf", "track_ui_event"]) {
    fake.answer(command, (args) => {
      written.push({ command, args });
      return command === "choose_path" ? "/tmp/book.pdf" : null;
    });
  }
});

afterEach(async () => {
  gate.hold = false;
  gate.held = [];
  await cleanUpPage();
});

async function openComposer(name = "Family book") {
  const { BookComposer } = await import("./BookComposer");
  const { newBook } = await import("./bookModel");
  const view = await renderUi(<BookComposer book={{ ...newBook(CURRENT_YEAR), name }} onSavedList={() => {}} />);
  return view.container;
}

const enabled = (root: HTMLElement, text: string) => [...root.querySelectorAll("button")].some((button) => button.textContent?.trim() === text && !button.disabled);
const field = (root: HTMLElement, label: string) => byText(root, ".field", label).querySelector("input, textarea, select") as HTMLInputElement;
const check = (root: HTMLElement, label: string) => byText(root, "label.check", label).querySelector("input")!;

describe("the book composer", () => {
  it("keeps a change pending, Save PDF disabled, until its book is back, and saves under the masked name", async () => {
    const root = await openComposer("Book of Hidden Heir");
    await until(() => enabled(root, "Save PDF…"), "the book made");
    expect(root.textContent).toContain("Book name: Hidden Heir");
    gate.hold = true;
    await user(() => changeValue(field(root, "Book name"), "Book of Hidden Heir and Ada"));
    await until(() => gate.held.some((reply) => reply.type === "bookPlan"), "the new plan made");
    expect(enabled(root, "Save PDF…")).toBe(false);
    gate.hold = false;
    await user(() => gate.held.splice(0).forEach((reply) => reply.deliver()));
    await until(() => enabled(root, "Save PDF…"), "the new book shown");
    await user(() => byText(root, "button", "Save PDF…").click());
    await until(() => root.textContent?.includes("PDF saved to /tmp/book.pdf"), "the save message");
    expect(written.map((entry) => entry.command)).toEqual(["choose_path", "report_export_pdf", "track_ui_event"]);
    expect(written[0]!.args.defaultName).toBe("Book of Private and Ada.pdf");
    expect(written[2]!.args).toEqual({ name: "book_exported", props: {} });
  });

  it("withholds a story drafted with private records once the book leaves them out, until rebuilt", async () => {
    const root = await openComposer();
    await until(() => enabled(root, "Save PDF…"), "the book made");
    await user(() => check(root, "Include private facts, people and items").click());
    const picker = root.querySelector<HTMLInputElement>('[role="combobox"][aria-label="Story about"]')!;
    expect(picker.placeholder).toBe("Choose a person…");
    await user(() => changeValue(picker, "2"));
    await user(() => until(() => root.querySelector<HTMLElement>('[data-person-id="2"]'), "Ada in the list").then((row) => row.click()));
    await user(() => byText(root, "button", "Add story").click());
    await until(() => root.textContent?.includes("Added a story draft with 1 section. Edit its text below."), "the story added");
    expect(root.querySelector<HTMLTextAreaElement>(".book-section textarea")!.value).toBe("Ada Stone died in 1900 in Leeds.");
    await user(() => check(root, "Include private facts, people and items").click());
    const looser = "The Story of Ada Stone: it was drafted with less strict privacy options; rebuild it from the tree";
    await until(() => root.textContent?.includes(looser), "the story withheld");
    await user(() => byText(root, "button", "Rebuild from tree…").click());
    await until(() => root.querySelector('[role="alertdialog"]')?.textContent?.includes("Replace this story's sections with a new draft from the tree? Your edits to it are lost."), "the question");
    await user(() => byText(root, '[role="alertdialog"] button', "Replace").click());
    await until(() => !root.textContent?.includes(looser), "the story back in the book");
  });

  it("saves the book with an empty name as Family book, read again before the write", async () => {
    settings.set("publish.saved_books", JSON.stringify([{ id: "other", name: "Other", items: [] }]));
    const root = await openComposer("   ");
    await until(() => enabled(root, "Save PDF…"), "the book made");
    await user(() => byText(root, "button", "Save Book").click());
    await until(() => root.textContent?.includes("Saved “Family book” in this tree."), "the save message");
    const stored = JSON.parse(settings.get("publish.saved_books")!);
    expect(stored.map((book: { name: string }) => book.name)).toEqual(["Other", "Family book"]);
    expect(stored[1].items.map((item: { type: string }) => item.type)).toEqual(["title", "toc"]);
  });
});
