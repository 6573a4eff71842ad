// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import type { LoadedPerson, TreeInfo } from "../backend/records";
import { cleanUpPage, renderUi, user } from "../testing/render";
import type { CommandTable } from "./commands/commandTable";
import { StatusBar, type StatusBarProps } from "./StatusBar";

afterEach(cleanUpPage);

function tree(persons: number, facts: number, sources: number): TreeInfo {
  return { path: "/trees/smith.kvr", name: "Smith", stats: { persons, facts, master_sources: sources, places: 3 } };
}

const ada: LoadedPerson = {
  id: 7,
  names: [{ given: "Eve", surname: "Old" }, { given: "Ada", surname: "Byron", preferred: true }],
  facts: [{ tag: "DEAT", date: { display: "1852" } }, { tag: "BIRT", date: { display: "10 DEC 1815" } }],
};

function table(disabled: string[] = []): CommandTable {
  return new Map(["undo", "redo"].map((id) => [id, { run: vi.fn(), disabled: disabled.includes(id) }]));
}

async function draw(overrides: Partial<StatusBarProps> = {}) {
  const props: StatusBarProps = {
    modern: true,
    busy: false,
    status: "",
    tree: tree(1234567, 2, 1),
    commands: table(),
    onCommand: vi.fn(),
    undoDepth: 3,
    redoDepth: 0,
    person: null,
    onOpenPerson: vi.fn(),
    locale: "en-US",
    platform: "other",
    ...overrides,
  };
  const { container } = await renderUi(<StatusBar {...props} />);
  const text = (selector: string) => container.querySelector(selector)?.textContent ?? null;
  const buttons = [...container.querySelectorAll<HTMLButtonElement>(".row > button:not(.context-person)")];
  return { props, container, text, buttons };
}

describe("the status bar", () => {
  it.each([
    [true, true, "Saved", tree(1, 1, 0), "Working…"],
    [true, false, "Saved", tree(1, 1, 0), "Saved"],
    [true, false, "", tree(1, 1, 0), "Changes saved locally"],
    [false, false, "", tree(1, 1, 0), "Changes saved locally · .kvr"],
    [true, false, "", null, "Ready"],
    [false, false, "", null, "Ready"],
  ])("shows the message (modern %s, busy %s, status “%s”)", async (modern, busy, status, open, message) => {
    const { container } = await draw({ modern, busy, status, tree: open });
    expect(container.querySelector("[role='status']")?.textContent).toBe(message);
    expect(container.querySelector(".modern-status-stats, .hint") !== null).toBe(open !== null);
  });

  it.each([
    [true, tree(1, 1, 0), "1 person · 1 fact · 0 sources"],
    [true, tree(1234567, 2, 1), "1,234,567 people · 2 facts · 1 source"],
    [false, tree(1, 1, 0), "1 people · 1 facts · 0 sources"],
    [false, tree(1234, 0, 2), "1,234 people · 0 facts · 2 sources"],
  ])("counts the tree in the page's locale (modern %s)", async (modern, open, stats) => {
    const { text } = await draw({ modern, tree: open });
    expect(text(modern ? ".modern-status-stats.m-num" : ".hint")).toBe(stats);
  });

  it.each([true, false])("gives a long message whole, also on hover (modern %s)", async (modern) => {
    const about = `${"An independent genealogy application. ".repeat(6)}The end.`;
    const { container } = await draw({ modern, status: about });
    const message = container.querySelector<HTMLElement>("[role='status']")!;
    expect([message.textContent, message.title]).toEqual([about, about]);
  });

  it("labels undo and redo with their depth and runs them only while enabled", async () => {
    for (const modern of [true, false]) {
      const { buttons, props } = await draw({ modern, commands: table(["redo"]) });
      const [undo, redo] = buttons;
      const shown = [undo.textContent, redo.textContent, undo.getAttribute("aria-label"), redo.getAttribute("aria-label")];
      expect(shown).toEqual(modern ? ["Undo", "Redo", "Undo (3)", "Redo (0)"] : ["↶ Undo (3)", "↷ Redo (0)", null, null]);
      expect([undo.title, redo.title]).toEqual(["Undo (Ctrl+Z outside text fields)", "Redo (Ctrl+Shift+Z outside text fields)"]);
      expect([undo.disabled, redo.disabled]).toEqual([false, true]);
      await user(() => undo.click());
      expect(props.onCommand).toHaveBeenCalledWith("undo");
    }
  });

  it("disables both without entries and writes the key symbols on Apple platforms", async () => {
    const { buttons } = await draw({ commands: new Map(), platform: "mac" });
    expect(buttons.map((button) => [button.disabled, button.title])).toEqual([
      [true, "Undo (⌘Z outside text fields)"],
      [true, "Redo (⇧⌘Z outside text fields)"],
    ]);
  });

  it("offers the selected person once the detail has loaded", async () => {
    expect((await draw()).container.querySelector(".context-person")).toBeNull();
    const modern = await draw({ person: ada });
    const button = modern.container.querySelector<HTMLButtonElement>(".m-link-btn.context-person.modern-status-person")!;
    expect([button.textContent, button.title]).toEqual(["Ada Byron", "Open Ada Byron's profile"]);
    await user(() => button.click());
    expect(modern.props.onOpenPerson).toHaveBeenCalledWith(7);

    const classic = await draw({ modern: false, person: ada });
    const classicButton = classic.container.querySelector<HTMLButtonElement>(".context-person")!;
    expect([classicButton.textContent, classicButton.title]).toEqual(["Ada Byron 10 Dec 1815", "Return to the selected person"]);
    const unknown = await draw({ modern: false, person: { id: 8, names: [{ given: "Tom" }], facts: [] } });
    expect(unknown.container.querySelector(".context-person small")?.textContent).toBe("Birth unknown");
    const unnamed = await draw({ person: { id: 9, names: [], facts: [] } });
    expect(unnamed.container.querySelector(".context-person")?.textContent).toBe("Unnamed person");
  });
});
