// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, pending, reply } from "../testing/fakeShell";
import { byText, cleanUpPage, changeValue, pressKey, renderUi, user } from "../testing/render";

afterEach(cleanUpPage);

const PERSON = { kind: "person", id: 1 };

function typeArea(area: HTMLTextAreaElement, text: string) {
  Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(area, text);
  area.dispatchEvent(new Event("input", { bubbles: true }));
}

const focusOut = (element: Element) => element.dispatchEvent(new FocusEvent("focusout", { bubbles: true, relatedTarget: null }));

describe("the notes of a record", () => {
  async function notes(stored: { id: number; text: string; format?: string; category?: string }[] = []) {
    const fake = installFakeShell();
    const { RecordNotes } = await import("./NotesEditor");
    const changed = vi.fn();
    const rendered = await renderUi(<RecordNotes notes={stored} target={PERSON} onChanged={changed} />);
    const editors = () => [...rendered.container.querySelectorAll<HTMLElement>(".note-editor")];
    const area = (at: number) => editors()[at].querySelector("textarea")!;
    return { fake, changed, editors, area };
  }

  it("keeps a new note's text when its save fails, and saves it on the next leave", async () => {
    const view = await notes();
    const area = view.area(0);
    await user(() => typeArea(area, "Born at sea."));
    await user(() => void focusOut(area));
    await reply(view.fake, "add_note", "database is locked", true);
    expect(view.area(0).value).toBe("Born at sea.");
    expect(view.editors()[0].querySelector("[role=alert]")?.textContent).toBe("database is locked");
    await user(() => void focusOut(view.area(0)));
    const saved = await reply(view.fake, "add_note", 8);
    expect(saved.args).toEqual({ target: PERSON, text: "Born at sea.", private: false, format: "plain", category: "" });
    expect(view.area(0).value).toBe("");
    expect(view.changed).toHaveBeenCalledTimes(1);
  });

  it("bolds with Ctrl+B without saving, saves once on leaving, and restores on Escape", async () => {
    const view = await notes([{ id: 3, text: "a*b", format: "plain" }]);
    const area = view.area(0);
    area.setSelectionRange(0, 1);
    await user(() => void area.dispatchEvent(new KeyboardEvent("keydown", { key: "b", ctrlKey: true, bubbles: true, cancelable: true })));
    expect(area.value).toBe("**a**\\*b");
    expect(view.fake.calls).toHaveLength(0);
    await user(() => void focusOut(area));
    await user(() => void focusOut(area));
    expect(pending(view.fake, "update_note").args).toEqual({ id: 3, text: "**a**\\*b", private: false, format: "markup", category: "" });
    expect(view.fake.calls).toHaveLength(0);
    await user(() => typeArea(view.area(0), "changed"));
    await user(() => pressKey(view.area(0), "Escape"));
    // The stored note comes back, and leaving by Escape saves nothing.
    expect(view.area(0).value).toBe("a*b");
    await user(() => void focusOut(view.area(0)));
    expect(view.fake.calls).toHaveLength(0);
  });

  it("shows markup in the preview as text, never as the page's markup", async () => {
    const view = await notes([{ id: 3, text: "**<b>x</b>** <img src=x onerror=alert(1)>", format: "markup" }]);
    await user(() => byText(view.editors()[0], "button", "Preview").click());
    const preview = view.editors()[0].querySelector(".note-preview")!;
    expect(preview.querySelector("img")).toBeNull();
    expect(preview.querySelector("strong")?.textContent).toBe("<b>x</b>");
    // The stored note is unchanged, so the preview saves nothing; a blank new note neither.
    expect(view.fake.calls).toHaveLength(0);
    await user(() => byText(view.editors()[1], "label", "Private").querySelector("input")!.click());
    expect(view.fake.calls).toHaveLength(0);
  });
});

describe("the web links of a record", () => {
  async function links() {
    const fake = installFakeShell();
    const { WebLinksPanel } = await import("./WebLinksPanel");
    const changed = vi.fn();
    const list = [
      { id: 1, title: "Archive", url: "ftp://archive.example.org/a" },
      { id: 2, title: "", url: "https://example.org/b" },
    ];
    const rendered = await renderUi(<WebLinksPanel target={PERSON} links={list} onChanged={changed} />);
    const field = (label: string) => rendered.container.querySelector<HTMLInputElement>(`input[aria-label='${label}']`)!;
    return { fake, changed, field, container: rendered.container };
  }

  it("opens only http and https addresses", async () => {
    const view = await links();
    const go = [...view.container.querySelectorAll<HTMLButtonElement>("button")].filter((button) => button.textContent === "Go");
    expect(go.map((button) => [button.disabled, button.title])).toEqual([
      [true, "Only http and https links can be opened"],
      [false, "Open in your web browser"],
    ]);
  });

  it("restores a blanked address, and keeps typed texts when a save fails", async () => {
    const view = await links();
    const address = view.field("Web address for Archive");
    await user(() => changeValue(address, "  "));
    await user(() => void focusOut(address));
    expect(address.value).toBe("ftp://archive.example.org/a");
    expect(view.fake.calls).toHaveLength(0);
    await user(() => changeValue(address, " https://archive.example.org/a "));
    await user(() => void focusOut(address));
    const save = await reply(view.fake, "save_web_link", "database is locked", true);
    expect(save.args).toEqual({ id: 1, target: null, title: "Archive", url: "https://archive.example.org/a" });
    expect(address.value).toBe(" https://archive.example.org/a ");
    expect(view.container.querySelector("[role=alert]")?.textContent).toBe("database is locked");
  });
});

describe("the tasks of a record", () => {
  it("keeps a task's text when it is blanked, and counts the completed ones", async () => {
    const fake = installFakeShell();
    const { RecordTasksPanel } = await import("./RecordTasksPanel");
    const tasks = [
      { id: 1, text: "Find the will", complete: false },
      { id: 2, text: "Order the census", complete: true },
    ];
    const rendered = await renderUi(<RecordTasksPanel target={PERSON} tasks={tasks} onChanged={() => {}} />);
    const text = rendered.container.querySelector<HTMLInputElement>("input[aria-label='Task description']")!;
    await user(() => changeValue(text, "  "));
    await user(() => void focusOut(text));
    expect(text.value).toBe("Find the will");
    expect(fake.calls).toHaveLength(0);
    const show = byText(rendered.container, "label", "Show completed (1)");
    await user(() => show.querySelector("input")!.click());
    expect(rendered.container.querySelectorAll("input[aria-label='Task description']")).toHaveLength(2);
    await user(() => rendered.container.querySelector<HTMLInputElement>("input[aria-label='Done: Find the will']")!.click());
    expect(pending(fake, "update_task").args).toEqual({ id: 1, complete: true });
  });

  it("opens a task's editor from its row, which names the record and closes once saved", async () => {
    const fake = installFakeShell();
    const { RecordTasksPanel } = await import("./RecordTasksPanel");
    const changed = vi.fn();
    const anna = { id: 1, names: [{ given: "Anna", surname: "Berg" }], facts: [], spouses: [] };
    const task = { id: 1, text: "Find the will", complete: false, priority: 1, target: PERSON };
    await renderUi(<RecordTasksPanel target={PERSON} tasks={[task]} onChanged={changed} targetLabel="Anna Berg" currentPerson={anna} />);
    await user(() => document.querySelector<HTMLButtonElement>("button[aria-label='Edit task: Find the will']")!.click());
    const dialog = document.querySelector<HTMLElement>("dialog")!;
    expect(dialog.querySelector(".dialog-title")?.textContent).toBe("Edit research task");
    const link = [...dialog.querySelectorAll("select")].find((select) => select.textContent?.startsWith("Keep:"))!;
    expect([...link.querySelectorAll("option")].slice(0, 3).map((option) => option.textContent)).toEqual(["Keep: Anna Berg", "No record (tree-wide task)", "Current person: Anna Berg"]);
    const priority = [...dialog.querySelectorAll("select")].find((select) => select.textContent === "LowNormalHighUrgent")!;
    await user(() => changeValue(priority, "3"));
    await user(() => byText(dialog, "button", "Save task").click());
    expect((await reply(fake, "update_task", null)).args).toMatchObject({ id: 1, priority: 3 });
    expect(changed).toHaveBeenCalled();
    expect(document.querySelector("dialog")).toBeNull();
  });
});
