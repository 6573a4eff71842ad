// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, settle } from "../../testing/fakeShell";
import { changeValue, cleanUpPage, renderUi, user } from "../../testing/render";
import { menuActions, shellActions, shellState } from "../../testing/shellState";
import type { ShellState } from "./actions";
import type { AppMenu, MenuEntry } from "./commandTable";

afterEach(async () => {
  vi.useRealTimers();
  await cleanUpPage();
});

// The window's real table and menus for a shell state, and the palette module over a fake back end.
async function realModel(overrides: Partial<ShellState> = {}) {
  const fake = installFakeShell();
  const { buildCommandTable, buildMenuModel, runCommand } = await import("./commandTable");
  const palette = await import("./CommandPalette");
  const state = shellState(overrides);
  const actions = shellActions();
  const commands = buildCommandTable(state, actions);
  const menus = buildMenuModel(state, commands, menuActions(), "other");
  return { fake, palette, commands, menus, actions, run: (id: string) => runCommand(commands, id) };
}

async function openPalette(options: { overrides?: Partial<ShellState>; people?: boolean; menus?: AppMenu[] } = {}) {
  const model = await realModel(options.overrides);
  const openPerson = vi.fn();
  const onClose = vi.fn();
  const opener = document.body.appendChild(document.createElement("button"));
  opener.focus();
  const menus = options.menus ?? model.menus;
  const commands = options.menus ? new Map() : model.commands;
  const rendered = await renderUi(
    <model.palette.CommandPalette
      menus={menus}
      commands={commands}
      runCommand={model.run}
      openPerson={options.people === false ? undefined : openPerson}
      onClose={onClose}
    />,
  );
  const root = rendered.container;
  const input = root.querySelector<HTMLInputElement>("input[role='combobox']")!;
  const labels = () => [...root.querySelectorAll("[role='option'] .command-palette-label")].map((row) => row.textContent);
  const activeLabel = () => root.querySelector("[role='option'][aria-selected='true'] .command-palette-label")?.textContent;
  const type = (text: string) => user(() => changeValue(input, text));
  const key = (name: string, init: KeyboardEventInit = {}) =>
    user(() => void input.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true, ...init })));
  return { ...model, root, input, labels, activeLabel, type, key, openPerson, onClose, opener, unmount: rendered.unmount };
}

function row(id: string, extra: Partial<MenuEntry> = {}): MenuEntry {
  return { id, label: id, disabled: false, run: vi.fn(), ...extra };
}

describe("the palette's entries", () => {
  it("lists Go to, then the menus without the workspace views and itself, submenus by name", async () => {
    const { palette, commands, menus, run } = await realModel({ theme: "dark" });
    const entries = palette.paletteEntries(menus, commands, run);
    const keys = entries.map((entry) => entry.key);
    expect(entries.slice(0, 9).map((entry) => [entry.group, entry.label])).toEqual(
      palette.GO_TO.map(([, label]) => ["Go to", label]),
    );
    expect(keys.filter((key) => /:view-|:palette$/.test(key) && !key.startsWith("go:"))).toEqual([]);
    const byKey = (key: string) => entries.find((entry) => entry.key === key);
    expect(byKey("View:theme-dark")).toMatchObject({ group: "View", label: "Theme › Dark ✓" });
    expect(byKey("View:theme-light")?.label).toBe("Theme › Light");
    expect(byKey("File:recent-none")).toMatchObject({ label: "Open Recent › No recent trees", disabled: true });
    expect(byKey("File:save")).toMatchObject({ group: "File", hint: "Ctrl+S", disabled: false });
    expect(new Set(keys).size).toBe(keys.length);
  });

  it.each([
    ["theme dark", ["Theme › Dark", "Theme › High Contrast Dark"]],
    ["  FILE   save ", ["Save", "Save As…"]],
    ["go to sources", ["Library › Sources"]],
    ["nothing like this", []],
  ])("keeps for %j only the entries holding every word", async (query, expected) => {
    const { palette, commands, menus, run } = await realModel();
    const entries = palette.paletteEntries(menus, commands, run);
    expect(palette.filterEntries(entries, query.trim()).map((entry) => entry.label)).toEqual(expected);
    expect(palette.filterEntries(entries, "")).toHaveLength(entries.length);
  });
});

describe("the palette's padding for benchmarks", () => {
  it.each([
    ["a user's window", false, 500, false],
    ["WebDriver without the switch", true, undefined, false],
    ["WebDriver with a bad switch", true, "many", false],
    ["WebDriver with the switch", true, 500, true],
  ])("pads or not in %s", async (_, webdriver, total, padded) => {
    vi.stubGlobal("navigator", { ...navigator, webdriver });
    vi.stubGlobal("__KIVORA_PALETTE_ENTRIES__", total);
    const view = await openPalette();
    const own = view.palette.paletteEntries(view.menus, view.commands, view.run).length;
    const rows = () => [...view.root.querySelectorAll("[role='option']")];
    expect(rows()[0].getAttribute("aria-setsize")).toBe(String(padded ? 500 : own));
    if (!padded) return;
    await view.key("End", { ctrlKey: true });
    expect(view.activeLabel()).toBe(`Extra command ${499 - own}`);
    await view.type("extra command");
    expect([rows()[0].textContent, rows()[1].textContent]).toEqual(["Extra command 0Unavailable", "Extra command 1"]);
    await view.type("extra command 12");
    const found = view.labels();
    expect([found[0], found.every((label) => /^Extra command \d*12\d*$/.test(label!))]).toEqual(["Extra command 12", true]);
  });
});

describe("the palette", () => {
  it("draws only the rows near the view, and always the active one", async () => {
    vi.stubGlobal("navigator", { ...navigator, webdriver: true });
    vi.stubGlobal("__KIVORA_PALETTE_ENTRIES__", 500);
    const view = await openPalette();
    const list = view.root.querySelector<HTMLElement>("[role='listbox']")!;
    const drawn = () => [...list.querySelectorAll("[role='option']")].map((row) => Number(row.getAttribute("data-index")));
    const described = () => document.getElementById(view.input.getAttribute("aria-activedescendant")!);
    const scrollTo = (top: number) =>
      user(() => {
        list.scrollTop = top;
        list.dispatchEvent(new Event("scroll"));
      });
    expect([drawn().length < 40, drawn()[0]]).toEqual([true, 0]);
    await view.key("End", { ctrlKey: true });
    expect([drawn().includes(499), drawn().includes(0), list.scrollTop > 15000]).toEqual([true, false, true]);
    expect(described()?.getAttribute("aria-selected")).toBe("true");
    await scrollTo(0);
    expect([drawn().includes(0), drawn().includes(499)]).toEqual([true, true]);
    await scrollTo(8000);
    expect(drawn().some((index) => index > 200 && index < 300)).toBe(true);
    await view.key("ArrowDown");
    expect([view.activeLabel(), list.scrollTop, described()?.getAttribute("data-index")]).toEqual(["Home", 0, "0"]);
  });

  it("finds Theme › Dark by keys and runs it only after it has closed, giving the focus back", async () => {
    const view = await openPalette();
    expect(document.activeElement).toBe(view.input);
    expect(view.root.querySelector("dialog")?.getAttribute("aria-label")).toBe("Command palette");
    expect(view.input.placeholder).toBe("Find a person, a place to go, or a command");
    vi.useFakeTimers();
    await view.type("theme dark");
    expect(view.labels()).toEqual(["Theme › Dark", "Theme › High Contrast Dark"]);
    expect(view.root.querySelector(".command-palette-group")?.textContent).toBe("View");
    await view.key("Enter");
    expect(view.onClose).toHaveBeenCalledTimes(1);
    expect(view.actions.runAction).not.toHaveBeenCalled();
    await view.unmount();
    expect(document.activeElement).toBe(view.opener);
    await act(async () => void vi.runAllTimers());
    expect(view.actions.runAction).toHaveBeenCalledTimes(1);
  });

  it("says so when nothing matches, and shows Unavailable for a disabled command", async () => {
    const view = await openPalette({ overrides: { tree: null, selectedPersonId: null }, people: false });
    await view.type("zebra");
    expect(view.root.querySelector(".command-palette-empty")?.textContent).toBe("Nothing matches “zebra”.");
    await view.type("person profile");
    const profile = view.root.querySelector("[role='option']")!;
    expect(profile.querySelector(".command-palette-unavailable")?.textContent).toBe("Unavailable");
    await view.key("Enter");
    expect(view.onClose).not.toHaveBeenCalled();
  });

  it("moves over enabled rows, wrapping, and jumps to either end", async () => {
    const menus: AppMenu[] = [
      { label: "File", items: [row("a", { disabled: true }), row("b"), "separator", row("c"), row("d", { disabled: true })] },
    ];
    const view = await openPalette({ menus });
    expect(view.activeLabel()).toBe("a");
    const steps: [string, KeyboardEventInit, string][] = [
      ["ArrowDown", {}, "b"],
      ["ArrowDown", {}, "c"],
      ["ArrowDown", {}, "b"],
      ["ArrowUp", {}, "c"],
      ["Home", { ctrlKey: true }, "a"],
      ["End", { ctrlKey: true }, "d"],
      ["ArrowDown", {}, "b"],
    ];
    for (const [name, init, expected] of steps) {
      await view.key(name, init);
      expect([name, view.activeLabel()]).toEqual([name, expected]);
    }
    const point = (index: number) =>
      user(() => void view.root.querySelectorAll("[role='option']")[index].dispatchEvent(new PointerEvent("pointermove", { bubbles: true })));
    await point(2);
    expect(view.activeLabel()).toBe("c");
    await point(3);
    expect(view.activeLabel()).toBe("c");
    await view.type("b");
    expect(view.activeLabel()).toBe("b");
  });

  it("stays put when every row is disabled, and closes on Escape or the backdrop", async () => {
    const view = await openPalette({ menus: [{ label: "Edit", items: [row("x", { disabled: true }), row("y", { disabled: true })] }] });
    await view.key("ArrowDown");
    expect(view.activeLabel()).toBe("x");
    const dialog = view.root.querySelector("dialog")!;
    await user(() => void dialog.dispatchEvent(new Event("cancel", { cancelable: true })));
    await user(() => dialog.querySelector<HTMLElement>(".command-palette-list")!.click());
    expect(view.onClose).toHaveBeenCalledTimes(1);
    await user(() => dialog.click());
    expect(view.onClose).toHaveBeenCalledTimes(2);
  });
});

describe("people in the palette", () => {
  const person = (id: number, name: string, birth: string | null = null, death: string | null = null) => ({
    id,
    display_name: name,
    sex: "U",
    birth,
    death,
  });

  async function searching() {
    const view = await openPalette();
    vi.useFakeTimers();
    const searches = () => view.fake.calls.filter((call) => call.command === "search");
    const wait = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
    return { ...view, searches, wait };
  }

  it("asks 140 ms after the last key of two characters or more and lists the first six first", async () => {
    const view = await searching();
    await view.type("s");
    await view.wait(500);
    expect(view.searches()).toHaveLength(0);
    await view.type("sm");
    await view.wait(100);
    await view.type(" smi ");
    await view.wait(139);
    expect(view.searches()).toHaveLength(0);
    await view.wait(1);
    expect(view.searches().map((call) => call.args)).toEqual([{ query: "smi", limit: 8 }]);
    const others = Array.from({ length: 6 }, (_, index) => person(index + 2, `Smith ${index}`));
    const people = [person(1, "Ann Smith", "5 MAR 1850", "1920"), ...others];
    await user(async () => {
      view.searches()[0].resolve({ people, places: [], sources: [] });
      await settle();
    });
    expect(view.labels()).toEqual(["Ann Smith", "Smith 0", "Smith 1", "Smith 2", "Smith 3", "Smith 4"]);
    expect(view.root.querySelector(".command-palette-group")?.textContent).toBe("People");
    expect(view.root.querySelector(".command-palette-span")?.textContent).toBe("1850 – 1920");
    await view.key("Enter");
    await act(async () => void vi.runAllTimers());
    expect(view.openPerson).toHaveBeenCalledWith(1);
  });

  it("drops an answer to an older query and shows none after a failure or a short query", async () => {
    const view = await searching();
    await view.type("jo");
    await view.wait(140);
    await view.type("jon");
    await view.wait(140);
    const [older, newer] = view.searches();
    await user(async () => {
      newer.resolve({ people: [person(2, "Jon Jones")] });
      older.resolve({ people: [person(1, "Jo Old")] });
      await settle();
    });
    expect(view.labels()[0]).toBe("Jon Jones");
    expect(view.labels()).not.toContain("Jo Old");
    await view.type("j");
    expect(view.labels()).not.toContain("Jon Jones");
    await view.type("jones");
    await view.wait(140);
    await user(async () => {
      view.searches()[2].reject("database is locked");
      await settle();
    });
    expect(view.root.querySelector(".command-palette-group")?.textContent).not.toBe("People");
  });

  it("searches no people without a tree", async () => {
    const view = await openPalette({ overrides: { tree: null, selectedPersonId: null }, people: false });
    vi.useFakeTimers();
    await view.type("smith");
    await act(async () => void (await vi.advanceTimersByTimeAsync(1000)));
    expect(view.fake.calls.filter((call) => call.command === "search")).toHaveLength(0);
  });
});
