// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, pressKey, renderUi, until, user } from "../testing/render";
import type { MediaRow, Presentation } from "./mediaModel";
import { DEFAULT_EDITS } from "./imageEdits";
import type { MediaWorkspaceProps } from "./MediaWorkspace";

beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(800);
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(600);
});
afterEach(async () => {
  vi.restoreAllMocks();
  await cleanUpPage();
});

function row(id: number, file_name: string, more: Partial<MediaRow> = {}): MediaRow {
  return { id, file_name, caption: null, description: null, date_text: null, private: false, guid: `g${id}`, exists: true, size: 2048, uses: 1, edits: "", ...more };
}

const ITEMS = [row(1, "media/letter.pdf", { caption: "Letter home" }), row(2, "scans/deed.TIF", { uses: 0 }), row(3, "audio/talk.mp3", { exists: false })];
const PRESENTATIONS: Presentation[] = [{ id: 1, categories: ["Letters"], edits: DEFAULT_EDITS }];

function backend(items: MediaRow[] = ITEMS, presentations: Presentation[] = PRESENTATIONS): FakeShell {
  const fake = installFakeShell();
  fake.answer("list_media", () => items);
  fake.answer("media_presentations", () => presentations);
  fake.answer("media_usage", () => []);
  fake.answer("notes_for", () => []);
  fake.answer("list_web_links", () => []);
  fake.answer("list_tasks", () => []);
  fake.answer("set_user_preferences", () => null);
  return fake;
}

async function workspace(initialMediaId: number | null = null, revision = 1, more: Partial<MediaWorkspaceProps> = {}) {
  const { MediaWorkspace } = await import("./MediaWorkspace");
  const props = { initialMediaId, personDetail: null, onChanged: () => {}, onPerson: () => {}, ...more };
  const view = await renderUi(<MediaWorkspace {...props} revision={revision} />);
  return { view, rerender: (next: number) => view.rerender(<MediaWorkspace {...props} revision={next} />) };
}

const cells = (root: HTMLElement) => [...root.querySelectorAll(".media-cell")].map((cell) => cell.querySelector(".media-cell-name")!.textContent);
const count = (root: HTMLElement) => root.querySelector(".media-count")!.textContent;

describe("the collection", () => {
  it("lists, names and filters the items, with the missing files counted", async () => {
    backend();
    const { view } = await workspace();
    await until(() => cells(view.container).length === 3);
    const root = view.container;
    expect(cells(root)).toEqual(["Letter home", "deed.TIF", "talk.mp3"]);
    expect([...root.querySelectorAll(".media-thumb")].map((frame) => frame.textContent)).toEqual(["Documents", "No preview for TIF files", "File not found"]);
    expect(root.textContent).toContain("1 file is missing. Their records and links are kept.");
    expect(count(root)).toBe("3 items");

    const category = byText(root, "label.field", "CategoryAllLetters").querySelector("select")!;
    await user(() => changeValue(category, "Letters"));
    expect([cells(root), count(root)]).toEqual([["Letter home"], "1 item of 3"]);
    await user(() => changeValue(category, ""));
    await user(() => changeValue(byText(root, "label.field", "TypeAllPhotosDocumentsAudioVideoUnlinked").querySelector("select")!, "Unlinked"));
    expect(cells(root)).toEqual(["deed.TIF"]);
    await user(() => changeValue(root.querySelector<HTMLInputElement>('input[type="search"]')!, "nothing"));
    expect(root.textContent).toContain("No media match these filters.");
    await user(() => byText(root, "button", "Clear the filters").click());
    expect(cells(root)).toHaveLength(3);
  });

  it("names items by file when captions are turned off", async () => {
    backend();
    const { setPreferences } = await import("../prefs/settingsStore");
    await setPreferences({ "general.mediaCaption": false });
    const { view } = await workspace();
    await until(() => cells(view.container).length === 3);
    expect(cells(view.container)[0]).toBe("letter.pdf");
  });

  it("shows an empty tree without filters", async () => {
    backend([], []);
    const { view } = await workspace();
    await until(() => view.container.textContent?.includes("No media yet."));
    expect(view.container.querySelector(".media-filters")).toBeNull();
  });

  it("opens the selected item with Enter twice", async () => {
    backend();
    const { view } = await workspace();
    const cell = await until(() => view.container.querySelector<HTMLButtonElement>('[data-media-id="2"]'));
    // A key press reaches a button as a click without a pointer count.
    const enter = () => void cell.dispatchEvent(new MouseEvent("click", { bubbles: true, detail: 0 }));
    await user(enter);
    expect(view.container.querySelector(".media-detail")).toBeNull();
    await user(enter);
    expect(view.container.textContent).toContain("2 of 3");
  });

  it("moves the selection and the focus between cells by arrow keys", async () => {
    backend();
    const { view } = await workspace();
    const cell = (id: number) => view.container.querySelector<HTMLButtonElement>(`[data-media-id="${id}"]`)!;
    await until(() => cells(view.container).length === 3);
    cell(1).focus();
    for (const [key, id] of [["ArrowRight", 1], ["ArrowRight", 2], ["End", 3], ["ArrowLeft", 2]] as const) {
      await user(() => pressKey(document.activeElement!, key));
      expect([document.activeElement, cell(id).getAttribute("aria-selected")]).toEqual([cell(id), "true"]);
    }
  });

  it("hands rows' elements on as it scrolls, the focus and selection staying with their items", async () => {
    backend(Array.from({ length: 600 }, (_, at) => row(at + 1, `scans/page${at + 1}.pdf`, { uses: 0 })));
    const { view } = await workspace();
    const grid = view.container.querySelector<HTMLElement>(".media-grid")!;
    const cell = (id: number) => grid.querySelector<HTMLButtonElement>(`[data-media-id="${id}"]`);
    await until(() => cell(1));
    const before = [...grid.querySelectorAll(".media-grid-row")].filter((element) => element.querySelector(".media-cell"));
    const across = cell(1)!.parentElement!.children.length;
    const scroll = (top: number) =>
      user(() => {
        grid.scrollTop = top;
        grid.dispatchEvent(new Event("scroll"));
      });
    await user(() => cell(1)!.click());
    cell(1)!.focus();
    await scroll(parseInt(grid.querySelector<HTMLElement>(".media-grid-body")!.style.height) / 2);
    expect(cell(1)).toBeNull();
    expect(before.every((element) => element.isConnected)).toBe(true);
    expect(document.activeElement?.getAttribute("data-media-id") ?? null).toBeNull();
    const picked = grid.querySelectorAll("[aria-selected='true']");
    expect(picked).toHaveLength(0);
    const shown = [...grid.querySelectorAll<HTMLElement>(".media-cell")];
    expect(shown.every((element) => element.title.startsWith(`${element.querySelector(".media-cell-name")!.textContent} —`))).toBe(true);
    await scroll(0);
    cell(1)!.focus();
    for (const [key, id] of [["End", 600], ["Home", 1], ["ArrowDown", 1 + across]] as const) {
      await user(() => pressKey(document.activeElement!, key));
      expect([document.activeElement, cell(id)?.getAttribute("aria-selected"), grid.querySelectorAll("[aria-selected='true']").length]).toEqual([cell(id), "true", 1]);
    }
  });
  it("keeps a cell's last two pictures' elements, hidden while the cell shows another item", async () => {
    const { emptyMediaCaches, thumbnailCache, thumbnailKey } = await import("../backend/mediaCaches");
    const items = [row(1, "photos/a.jpg"), row(2, "photos/b.jpg"), row(3, "photos/c.jpg"), row(4, "lost.pdf", { exists: false })];
    for (const item of items.slice(0, 3)) thumbnailCache.set(thumbnailKey(item.id, item.guid, item.edits), `blob:thumb${item.id}`);
    backend(items, []);
    const { view } = await workspace();
    const first = () => view.container.querySelector(".media-thumb")!;
    await until(() => first().querySelector("img"));
    const search = view.container.querySelector<HTMLInputElement>(".media-filters input[type=search]")!;
    const images = () => [...first().querySelectorAll("img")];
    // The first cell's words, then each picture element's address, with a "+" on the one shown.
    const shown = () => [first().querySelector("span")!.hidden ? "" : first().textContent, ...images().map((image) => `${image.getAttribute("src")}${image.hidden ? "" : "+"}`)];
    expect(shown()).toEqual(["", "blob:thumb1+"]);
    const [one] = images();
    for (const [text, expected] of [
      ["lost", ["File not found", "blob:thumb1"]],
      ["", ["", "blob:thumb1+"]],
      ["b.jpg", ["", "blob:thumb1", "blob:thumb2+"]],
      ["", ["", "blob:thumb1+", "blob:thumb2"]],
      // The element shown longest ago takes the new picture.
      ["c.jpg", ["", "blob:thumb1", "blob:thumb3+"]],
    ] as const) {
      await user(() => changeValue(search, text));
      expect(shown()).toEqual(expected);
      expect(images()[0]).toBe(one);
    }
    emptyMediaCaches();
  });

  it("draws a new search in the rows in view at once, the rows out of sight in the frame after next or on a scroll", async () => {
    backend(Array.from({ length: 600 }, (_, at) => row(at + 1, `scans/page${at + 1}.pdf`, { uses: 0 })));
    const { view } = await workspace();
    const grid = view.container.querySelector<HTMLElement>(".media-grid")!;
    await until(() => grid.querySelector(".media-cell"));
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((run) => frames.push(run));
    const frame = () => user(() => frames.splice(0).forEach((run) => run(performance.now())));
    const rows = (shown: boolean) => [...grid.querySelectorAll<HTMLElement>(".media-grid-row")].filter((element) => (element.style.display !== "none") === shown);
    const names = (elements: HTMLElement[]) => elements.flatMap((element) => [...element.querySelectorAll(".media-cell-name")].map((name) => name.textContent!));
    const search = view.container.querySelector<HTMLInputElement>(".media-filters input[type=search]")!;
    const scroll = () =>
      user(() => {
        grid.scrollTop = 196;
        grid.dispatchEvent(new Event("scroll"));
      });
    for (const [text, finish] of [
      ["page3", () => frame().then(frame)],
      ["page4", scroll],
    ] as const) {
      await user(() => changeValue(search, text));
      // Only the rows that meet the view: four of 196 px in 600 px.
      expect(names(rows(true))).toHaveLength(16);
      expect(names(rows(true)).every((name) => name.includes(text))).toBe(true);
      expect(rows(false).length).toBeGreaterThan(0);
      if (text === "page3") {
        await frame();
        expect(rows(false).length).toBeGreaterThan(0);
      }
      await finish();
      expect([rows(false).length, names(rows(true)).length > 16, names(rows(true)).every((name) => name.includes(text))]).toEqual([0, true, true]);
    }
  });
});

describe("the detail panel", () => {
  const picture = row(5, "media/wedding.jpg", { caption: "Wedding" });

  it("checks the crops before saving and turns left from 0 to 270", async () => {
    backend([picture], [{ id: 5, categories: [], edits: DEFAULT_EDITS }]);
    const { view } = await workspace(5);
    const root = view.container;
    await until(() => root.querySelector(".media-image-tools"));
    await user(() => byText(root, "button", "Rotate left").click());
    expect(root.textContent).toContain("Unsaved image edits");
    expect(root.querySelector<HTMLSelectElement>(".media-crop-fields select")!.value).toBe("270");
    const save = byText<HTMLButtonElement>(root, "button", "Save");
    expect(save.disabled).toBe(false);

    const left = byText(root, "label.field", "Crop left (%)").querySelector("input")!;
    await user(() => changeValue(left, "100"));
    expect(root.textContent).toContain("Each crop must be 0–99%, and opposite edges together must leave part of the picture.");
    expect(save.disabled).toBe(true);
    await user(() => changeValue(left, "60"));
    expect(save.disabled).toBe(false);
    await user(() => changeValue(byText(root, "label.field", "Crop right (%)").querySelector("input")!, "60"));
    expect(save.disabled).toBe(true);
  });

  it("sends the saved edits and categories, blank fields as null", async () => {
    const fake = backend([picture], [{ id: 5, categories: ["Family"], edits: DEFAULT_EDITS }]);
    const sent: Record<string, unknown>[] = [];
    fake.answer("media_save_presentation", (args) => void sent.push(args));
    fake.answer("save_media", (args) => void sent.push(args));
    const { view } = await workspace(5);
    const root = view.container;
    await until(() => root.querySelector(".media-image-tools"));
    await user(() => byText(root, "button", "Rotate right").click());
    await user(() => byText(root, "button", "Save").click());
    const caption = byText(root, "label.field", "Caption").querySelector("input")!;
    await user(() => changeValue(caption, ""));
    await user(() => byText(root, "button", "Save metadata").click());
    expect(sent).toEqual([
      { input: { id: 5, categories: ["Family"], edits: { ...DEFAULT_EDITS, rotation: 90 } } },
      { id: 5, caption: null, description: null, dateText: "", private: false },
    ]);
  });

  it("keeps typed input across a refetch of the same row, and drops it when the row changes", async () => {
    let items = [picture];
    const fake = backend(items);
    fake.answer("list_media", () => items);
    const { view, rerender } = await workspace(5);
    const root = view.container;
    const caption = () => byText(root, "label.field", "Caption").querySelector("input")!;
    await until(() => root.querySelector(".media-metadata"));
    await user(() => changeValue(caption(), "Typed"));
    items = [{ ...picture }];
    await rerender(2);
    await until(() => root.querySelector(".media-metadata"));
    expect(caption().value).toBe("Typed");
    items = [{ ...picture, caption: "Renamed" }];
    await rerender(3);
    await until(() => caption().value === "Renamed");
  });
});

describe("adding a file", () => {
  it("sends the path as typed and an empty caption as null, then selects the new item", async () => {
    const fake = backend();
    const sent: Record<string, unknown>[] = [];
    fake.answer("media_add", (args) => {
      sent.push(args);
      return { id: 2, file_name: "scans/deed.TIF" };
    });
    const { view } = await workspace();
    const root = view.container;
    await until(() => cells(root).length === 3);
    await user(() => byText(root, "button", "Add media").click());
    const dialog = root.querySelector("dialog")!;
    const submit = byText<HTMLButtonElement>(dialog, "button", "Copy and add file");
    expect(submit.disabled).toBe(true);
    await user(() => changeValue(dialog.querySelector<HTMLInputElement>(".path-field input")!, " /scans/deed.TIF "));
    await user(() => submit.click());
    await until(() => root.querySelector("dialog") === null);
    expect(sent).toEqual([{ sourcePath: " /scans/deed.TIF ", target: null, caption: null }]);
    expect(root.querySelector('[data-media-id="2"]')!.getAttribute("aria-selected")).toBe("true");
  });

  it("offers a couple's fact chosen elsewhere and sends it", async () => {
    const fake = backend();
    const sent: Record<string, unknown>[] = [];
    fake.answer("media_add", (args) => {
      sent.push(args);
      return { id: 2, file_name: "scans/deed.TIF" };
    });
    const personDetail = { id: 4, names: [{ given: "Ann", surname: "Lee", preferred: true }], facts: [] };
    const { view } = await workspace(null, 1, { personDetail, selectedRecord: { kind: "fact", id: 31 } });
    const root = view.container;
    await until(() => cells(root).length === 3);
    await user(() => byText(root, "button", "Add media").click());
    const dialog = root.querySelector("dialog")!;
    const target = dialog.querySelector("select")!;
    expect([...target.options].map((option) => option.text)).toEqual(["Choose a record…", "Person: Ann Lee", "Selected shared fact #31"]);
    await user(() => changeValue(target, "fact:31"));
    await user(() => changeValue(dialog.querySelector<HTMLInputElement>(".path-field input")!, "/scans/deed.TIF"));
    await user(() => byText(dialog, "button", "Copy and add file").click());
    await until(() => sent.length === 1);
    expect(sent[0].target).toEqual({ kind: "fact", id: 31 });
  });
});
