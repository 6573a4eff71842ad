// @vitest-environment happy-dom
import { act, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, pressKey, renderUi, user } from "../testing/render";
import { menuActions, shellActions, shellState } from "../testing/shellState";
import type { ShellState } from "./commands/actions";
import type { ModernTopBarProps } from "./ModernTopBar";

afterEach(async () => {
  vi.useRealTimers();
  await cleanUpPage();
});

async function drawBar(props: Partial<ModernTopBarProps> = {}, overrides: Partial<ShellState> = {}) {
  installFakeShell();
  const { buildCommandTable, buildMenuModel, runCommand } = await import("./commands/commandTable");
  const { ModernTopBar } = await import("./ModernTopBar");
  const state = shellState(overrides);
  const actions = shellActions();
  const commands = buildCommandTable(state, actions);
  const menus = buildMenuModel(state, commands, menuActions(), props.platform ?? "other");
  const run = vi.fn((id: string) => runCommand(commands, id));
  const setPaletteOpen = vi.fn();
  const base: ModernTopBarProps = {
    workspace: "people",
    breadcrumb: [],
    tree: state.tree && { name: state.tree.name, path: state.tree.path },
    privatized: state.privatized,
    appliedTheme: "light",
    chosenTheme: state.theme,
    commands,
    runCommand: run,
    menuBar: null,
    menus,
    paletteOpen: false,
    setPaletteOpen,
    platform: "other",
  };
  // The shell's palette flag, so that opening and closing happen as in the window.
  function Host() {
    const [open, setOpen] = useState(false);
    return <ModernTopBar {...base} {...props} paletteOpen={open} setPaletteOpen={(next) => (setPaletteOpen(next), setOpen(next))} />;
  }
  const rendered = await renderUi(<Host />);
  const root = rendered.container;
  const named = (name: string) => root.querySelector<HTMLElement>(`[aria-label="${name}"]`);
  return { root, named, run, actions, setPaletteOpen };
}

// Presses K with the given modifiers on the page; gives the event to look at afterwards.
async function pressK(init: KeyboardEventInit): Promise<KeyboardEvent> {
  const event = new KeyboardEvent("keydown", { key: "k", code: "KeyK", bubbles: true, cancelable: true, ...init });
  await user(() => void document.body.dispatchEvent(event));
  return event;
}

describe("the top bar", () => {
  it.each([
    [{ privatized: true }, "Smith", true, "/trees/smith.kvr", false],
    [{}, "Smith", false, "/trees/smith.kvr", false],
    [{ tree: null }, "No tree open", false, "No family tree is open", true],
  ] as const)("shows the tree %j in its menu", async (props, name, readOnly, tooltip, closeDisabled) => {
    const { named, root } = await drawBar(props, "tree" in props ? { tree: null } : {});
    const button = named(`${name}, tree menu`)!;
    expect([button.querySelector(".m-topbar-tree-name")?.textContent, button.title]).toEqual([name, tooltip]);
    expect(Boolean(button.querySelector(".m-topbar-state"))).toBe(readOnly);
    if (readOnly) expect(button.querySelector(".m-topbar-state")?.textContent).toBe("read only");
    await user(() => button.click());
    const items = [...root.querySelectorAll<HTMLButtonElement>(".m-topbar-tree [role='menuitem']")];
    const labels = ["Tree Browser…", "New Tree…", "Open…", "Backup…", "Restore Backup…", "Close Tree"];
    expect(items.map((item) => item.textContent)).toEqual(labels);
    expect(items[5].getAttribute("aria-disabled") === "true").toBe(closeDisabled);
  });

  it.each([
    ["plan", "Home"],
    ["people", "Tree"],
    ["places", "Library"],
    ["media", "Library"],
    ["publish", "Publish"],
    ["research", null],
  ])("marks the destination of the %s workspace", async (workspace, active) => {
    const { root, named } = await drawBar({ workspace });
    const current = [...root.querySelectorAll(".m-topbar-destination[aria-current='page']")].map((tab) => tab.textContent);
    expect(current).toEqual(active ? [active] : []);
    expect(named(`Go to: ${active ?? "destinations"}`)?.textContent).toBe(active ?? "Go to");
  });

  it("names the keys of the destinations, history and find on each platform and runs their commands", async () => {
    for (const [platform, modifier, back] of [
      ["other", "Ctrl+", "Ctrl+Alt+←"],
      ["mac", "⌘", "⌥⌘←"],
    ] as const) {
      const { root, named, run } = await drawBar({ platform });
      const titles = [...root.querySelectorAll<HTMLElement>(".m-topbar-destination")].map((tab) => tab.title);
      expect(titles).toEqual([`Home (${modifier}1)`, `Tree (${modifier}2)`, `Library (${modifier}3–5)`, `Publish (${modifier}6)`]);
      expect(named("Back")?.title).toBe(`Back (${back})`);
      expect(named("Find anyone")?.title).toBe(`Find people, sources and places (${modifier}F) · Command palette (${modifier}K)`);
      expect(named("Find anyone")?.querySelector("kbd")?.textContent).toBe(`${modifier}F`);
      await user(() => byText(root, ".m-topbar-destination", "Library").click());
      await user(() => named("Forward")!.click());
      expect(run.mock.calls.map(([id]) => id)).toEqual(["view-library", "forward"]);
      await cleanUpPage();
    }
  });

  it("disables what the command table disables", async () => {
    const { named } = await drawBar({}, { tree: null, canGoBack: false, selectedPersonId: null });
    expect([named("Back"), named("Find anyone")].map((button) => (button as HTMLButtonElement).disabled)).toEqual([true, true]);
  });

  it("runs the breadcrumb's earlier crumbs and shows the last as the current page", async () => {
    const { root, run } = await drawBar({ breadcrumb: [{ label: "Tree", command: "view-tree" }, { label: "Mary Smith" }] });
    const list = root.querySelector("ol[aria-label='Breadcrumb']")!;
    expect(list.querySelector("[aria-current='page']")?.textContent).toBe("Mary Smith");
    await user(() => list.querySelector("button")!.click());
    expect(run).toHaveBeenCalledWith("view-tree");
    const none = await drawBar({ breadcrumb: [] });
    expect(none.root.querySelector("ol")).toBeNull();
  });

  it.each([
    ["people", "person", "Mary Smith", ["Tree", "Mary Smith"]],
    ["people", "person", null, []],
    ["people", "tree", "Mary Smith", []],
    ["research", "tree", null, ["Home", "Research tasks"]],
    ["migration", "person", "Mary Smith", ["Home", "Import a tree"]],
    ["sources", "person", "Mary Smith", []],
  ])("gives the %s workspace in its %s view with %j the crumbs %j", async (workspace, subview, name, labels) => {
    const { breadcrumbFor } = await import("./ModernTopBar");
    const crumbs = breadcrumbFor(workspace, subview, name);
    expect(crumbs.map((crumb) => crumb.label)).toEqual(labels);
    expect(crumbs.slice(0, -1).every((crumb) => crumb.command !== undefined)).toBe(true);
  });

  it("shows the applied theme's icon and runs a theme from its menu", async () => {
    const { named, root, run } = await drawBar({ appliedTheme: "dark", chosenTheme: "slate" });
    const button = named("Theme: Slate")!;
    expect(button.title).toBe("Theme: Slate");
    await user(() => button.click());
    const items = [...root.querySelectorAll<HTMLElement>(".m-topbar-theme [role='menuitemcheckbox']")];
    expect(items.filter((item) => item.getAttribute("aria-checked") === "true").map((item) => item.textContent)).toEqual(["✓Slate"]);
    await user(() => byText(root, ".m-topbar-theme [role='menuitemcheckbox']", "Dark").click());
    expect(run).toHaveBeenCalledWith("theme-dark");
  });
});

describe("Ctrl+K", () => {
  it.each([
    [{ ctrlKey: true }, true],
    [{ metaKey: true }, true],
    [{ ctrlKey: true, shiftKey: true }, false],
    [{ ctrlKey: true, altKey: true }, false],
    [{ ctrlKey: true, repeat: true }, false],
    [{}, false],
  ])("with %j opens the palette: %s", async (init, opens) => {
    const { setPaletteOpen } = await drawBar();
    const event = await pressK(init);
    expect([setPaletteOpen.mock.calls.length > 0, event.defaultPrevented]).toEqual([opens, opens]);
  });

  it("does nothing while a dialog of the page is open", async () => {
    const { setPaletteOpen } = await drawBar();
    const other = document.body.appendChild(document.createElement("dialog"));
    other.setAttribute("open", "");
    await pressK({ ctrlKey: true });
    expect(setPaletteOpen).not.toHaveBeenCalled();
    other.remove();
  });

  it("opens the palette, whose choice runs once it is gone, and gives the focus back", async () => {
    const { root, actions, setPaletteOpen } = await drawBar();
    const find = root.querySelector<HTMLButtonElement>("[aria-label='Find anyone']")!;
    find.focus();
    await pressK({ ctrlKey: true });
    const input = root.querySelector<HTMLInputElement>(".command-palette input")!;
    expect(document.activeElement).toBe(input);
    vi.useFakeTimers();
    await user(() => changeValue(input, "theme dark"));
    await user(() => pressKey(input, "Enter"));
    expect(setPaletteOpen.mock.calls).toEqual([[true], [false]]);
    expect(root.querySelector(".command-palette")).toBeNull();
    expect(document.activeElement).toBe(find);
    expect(actions.runAction).not.toHaveBeenCalled();
    await act(async () => void vi.runAllTimers());
    expect(actions.runAction).toHaveBeenCalledTimes(1);
  });
});
