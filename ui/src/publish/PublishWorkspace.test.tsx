// @vitest-environment happy-dom
// The preview and pdfmake stand aside: the one records what it is handed, the other echoes the
// document it was asked for, so the test sees what the workspace composed and when.
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, user } from "../testing/render";
import type { PdfPreviewProps } from "./PdfPreview";

const seen = vi.hoisted(() => ({ preview: null as PdfPreviewProps | null, documents: [] as object[] }));

vi.mock("./PdfPreview", () => ({
  PdfPreview(props: PdfPreviewProps) {
    seen.preview = props;
    return null;
  },
  preparePdfPreview: () => {},
}));
vi.mock("./pdfMaker", () => ({
  makePdf: async (definition: object) => {
    seen.documents.push(definition);
    return new Uint8Array([seen.documents.length]);
  },
}));

afterEach(async () => {
  Object.assign(seen, { preview: null, documents: [] });
  await cleanUpPage();
});

const people = (count: number) => Array.from({ length: count }, (_, index) => ({ id: index + 1, display_name: `Person ${index + 1}` }));

async function workspace(fake: FakeShell, revision = 1) {
  const { PublishWorkspace } = await import("./PublishWorkspace");
  const view = await renderUi(<PublishWorkspace selectedPersonId={null} onSelect={() => {}} revision={revision} />);
  await user(async () => {});
  const rerender = async (next: number) => {
    await view.rerender(<PublishWorkspace selectedPersonId={null} onSelect={() => {}} revision={next} />);
    await user(async () => {});
  };
  const tell = (step: () => void) => act(async () => step());
  return { root: view.container, rerender, tell, fake };
}

describe("the Publish stand-in", () => {
  it("shows the first people at fit width, and composes again for each revision", async () => {
    const fake = installFakeShell();
    let count = 45;
    fake.answer("list_persons", (args) => people(count).slice(Number(args.offset)));
    const view = await workspace(fake);
    const rows = (document: object) => (document as { content: { table: { body: unknown[] } }[] }).content.length;
    expect([seen.documents.length, rows(seen.documents[0])]).toEqual([1, 2]);
    expect([...seen.preview!.bytes, seen.preview!.zoom, seen.preview!.printing]).toEqual([1, 0, false]);

    await view.tell(() => seen.preview!.onReady!(2));
    expect(view.root.textContent).toContain("2 pages");
    await user(() => changeValue(view.root.querySelector<HTMLSelectElement>("select[aria-label='Zoom']")!, "125"));
    expect(seen.preview!.zoom).toBe(125);

    count = 81;
    await view.rerender(2);
    expect([seen.documents.length, rows(seen.documents[1]), [...seen.preview!.bytes], seen.preview!.zoom]).toEqual([2, 3, [2], 125]);
  });

  it("prints once every page is drawn, then goes back to drawing the pages in view", async () => {
    const fake = installFakeShell();
    fake.answer("list_persons", () => people(3));
    const print = vi.fn();
    vi.stubGlobal("print", print);
    const view = await workspace(fake);
    const button = byText<HTMLButtonElement>(view.root, "button", "Print");
    await user(() => button.click());
    expect([seen.preview!.printing, button.disabled, print.mock.calls.length]).toEqual([true, true, 0]);
    await view.tell(() => seen.preview!.onPrintReady!());
    expect([seen.preview!.printing, button.disabled, print.mock.calls.length]).toEqual([false, false, 1]);

    print.mockImplementation(() => {
      throw new Error("no printer");
    });
    await user(() => button.click());
    await view.tell(() => seen.preview!.onPrintReady!());
    expect(view.root.querySelector("[role='alert']")?.textContent).toBe("Could not print: no printer");
    expect(seen.preview!.printing).toBe(false);
  });

  // A failure stands in the document's place, never an endless "Preparing…", until Try again
  // composes it anew and opens the new file.
  it.each([
    ["a failed list", true, "Could not list the people: The tree is closed"],
    ["a preview's own failure", false, "Could not open the PDF: Invalid PDF structure."],
  ])("shows %s as its text, and Try again composes the document anew", async (_, listFails, message) => {
    const fake = installFakeShell();
    let failing = listFails;
    fake.answer("list_persons", () => {
      if (failing) throw "The tree is closed";
      return people(1);
    });
    const view = await workspace(fake);
    if (!listFails) await view.tell(() => seen.preview!.onError!(message));
    const alert = () => view.root.querySelector("[role='alert']");
    expect(alert()?.querySelector("span")?.textContent).toBe(message);
    expect(view.root.querySelector("[role='status']")).toBeNull();
    expect(byText<HTMLButtonElement>(view.root, "button", "Print").disabled).toBe(true);

    failing = false;
    const composed = seen.documents.length;
    seen.preview = null;
    await user(() => byText<HTMLButtonElement>(alert()!, "button", "Try again").click());
    expect([alert(), seen.documents.length, [...seen.preview!.bytes]]).toEqual([null, composed + 1, [composed + 1]]);
    expect(byText<HTMLButtonElement>(view.root, "button", "Print").disabled).toBe(false);
  });
});
