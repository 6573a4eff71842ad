import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, settle } from "../../testing/fakeShell";
import { menuActions, shellActions, shellState } from "../../testing/shellState";
import type { AppMenu, MenuEntry, MenuItem } from "./commandTable";

type Module = typeof import("./commandTable");

async function load(): Promise<Module> {
  return import("./commandTable");
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetModules();
});

function enabledIds(table: Map<string, { disabled?: boolean }>): string[] {
  return [...table].filter(([, entry]) => !entry.disabled).map(([id]) => id);
}

function entries(items: readonly MenuItem[]): MenuEntry[] {
  return items.flatMap((item) => (item === "separator" ? [] : [item, ...entries(item.submenu ?? [])]));
}

function menu(menus: AppMenu[], label: string): AppMenu {
  return menus.find((candidate) => candidate.label === label)!;
}

function entry(menus: AppMenu[], id: string): MenuEntry {
  return entries(menus.flatMap((candidate) => candidate.items)).find((candidate) => candidate.id === id)!;
}

const THEME_IDS = ["system", "light", "dark", "sepia", "slate", "contrast", "contrast-dark"].map((id) => `theme-${id}`);
const LOOK_IDS = ["interface-modern", "interface-classic", "spacing-comfortable", "spacing-compact"];
const VIEW_IDS = ["plan", "people", "places", "media", "sources", "publish", "research", "migration"].map((id) => `view-${id}`);
const WINDOW_IDS = ["window-new", "open-new-window", "window-minimize", "window-zoom", "window-close", "window-close-all"];
const ALWAYS = ["new", "open", "restore", "migrate", "tree-browser", "options", "date-calculator", "soundex-calculator"];

describe("the command table", () => {
  it.each([
    ["in the desktop program, modern", true, "modern", [...WINDOW_IDS, "palette"]],
    ["in a browser, classic", false, "classic", []],
  ])("without a tree enables only what needs none (%s)", async (_, bridge, look, extra) => {
    const { buildCommandTable } = await load();
    const table = buildCommandTable(shellState({ tree: null, bridge, interface: look, canGoBack: true }), shellActions());
    expect(enabledIds(table).sort()).toEqual(
      [...ALWAYS, ...THEME_IDS, ...LOOK_IDS, "view-tree", "view-library", ...VIEW_IDS, ...extra].sort(),
    );
  });

  it("on a privatized tree keeps only what cannot change it", async () => {
    const { buildCommandTable, buildMenuModel } = await load();
    const { PRIVATIZED_TOOLS } = await import("./actions");
    const state = shellState({ privatized: true });
    const table = buildCommandTable(state, shellActions());
    const blocked = ["undo", "redo", "manage-sources", "manage-repositories", "manage-relationships", "edit-person"];
    blocked.push("edit-relationship", "person-add", "person-duplicates", "merge", ...PRIVATIZED_TOOLS);
    const disabled = [...table].filter(([, command]) => command.disabled).map(([id]) => id);
    expect(disabled.sort()).toEqual(blocked.sort());
    expect(entry(buildMenuModel(state, table, menuActions(), "other"), "privatize").checked).toBe(true);
  });

  it("runs an entry only when it is there and enabled", async () => {
    const { runCommand } = await load();
    const run = vi.fn();
    const table = new Map([
      ["on", { run }],
      ["off", { run, disabled: true }],
    ]);
    ["off", "missing", "on"].forEach((id) => runCommand(table, id));
    expect(run).toHaveBeenCalledOnce();
  });

  it.each([
    ["undo", "Fix name", "Undid: Fix name"],
    ["undo", "", "Nothing to undo"],
    ["redo", "Fix name", "Redid: Fix name"],
    ["redo", "", "Nothing to redo"],
  ])("%s with the reply %j reports it and leaves the refresh to the tree's change event", async (command, reply, status) => {
    const fake = installFakeShell();
    fake.answer(command, () => reply);
    const { buildCommandTable, runCommand } = await load();
    const actions = shellActions();
    runCommand(buildCommandTable(shellState(), actions), command);
    await settle();
    expect(actions.setStatus).toHaveBeenCalledWith(status);
    expect(fake.calls.map((call) => call.command)).not.toContain("tree_info");
  });

  it.each([
    ["privatize", {}, [["set_privatized", { on: true }]]],
    ["window-new", {}, [["open_window", { sameTree: true }]]],
    ["open-new-window", { choose_tree_path: "/b.kvr" }, [["choose_tree_path", { save: false }], ["open_window", { path: "/b.kvr" }]]],
    ["open-new-window", { choose_tree_path: null }, [["choose_tree_path", { save: false }]]],
    ["window-minimize", { minimize_window: "fail" }, [["minimize_window", {}]]],
  ] as const)("%s asks the back end %#", async (id, replies, expected) => {
    const fake = installFakeShell();
    const sent: unknown[] = [];
    for (const command of ["set_privatized", "open_window", "choose_tree_path", "minimize_window"])
      fake.answer(command, (args) => {
        sent.push([command, args]);
        const reply = (replies as Record<string, unknown>)[command];
        if (reply === "fail") throw "No window";
        return reply ?? null;
      });
    const { buildCommandTable, runCommand } = await load();
    const actions = shellActions();
    runCommand(buildCommandTable(shellState(), actions), id);
    await settle();
    expect(sent).toEqual(expected);
  });

  it("edits the shown spouse relationship only when it is the selected person's", async () => {
    const { currentRelationship } = await import("./actions");
    const shown = { id: 41, personIds: [7, 8] };
    expect(currentRelationship(shellState({ shownRelationship: shown }))).toBe(41);
    expect(currentRelationship(shellState({ shownRelationship: { id: 41, personIds: [8, 9] } }))).toBe(30);
    expect(currentRelationship(shellState({ selectedPersonCouples: [] }))).toBeNull();
  });
});

describe("the menu model", () => {
  async function model(overrides: Parameters<typeof shellState>[0] = {}, platform: "mac" | "other" = "other") {
    const { buildCommandTable, buildMenuModel } = await load();
    const state = shellState(overrides);
    const actions = menuActions();
    return { menus: buildMenuModel(state, buildCommandTable(state, shellActions()), actions, platform), actions };
  }

  it("draws an id missing from the table disabled, and choosing it does nothing", async () => {
    const { buildCommandTable, buildMenuModel } = await load();
    const state = shellState();
    const table = buildCommandTable(state, shellActions());
    const save = table.get("save")!;
    const run = vi.spyOn(save, "run");
    table.delete("save");
    const saveEntry = entry(buildMenuModel(state, table, menuActions(), "other"), "save");
    saveEntry.run();
    expect(saveEntry.disabled).toBe(true);
    expect(run).not.toHaveBeenCalled();
  });

  it("shows each platform's keys", async () => {
    const other = (await model()).menus;
    const mac = (await model({}, "mac")).menus;
    const shortcuts = (menus: AppMenu[]) => ["save-as", "redo", "back", "options", "view-people", "palette"].map((id) => entry(menus, id).shortcut);
    expect(shortcuts(other)).toEqual(["Ctrl+Shift+S", "Ctrl+Shift+Z", "Ctrl+Alt+Left", "Ctrl+,", "Ctrl+2", "Ctrl+K"]);
    expect(shortcuts(mac)).toEqual(["⇧⌘S", "⇧⌘Z", "⌥⌘←", "⌘,", "⌘2", "⌘K"]);
  });

  it("leaves spacing and the palette out of the classic View menu", async () => {
    const ids = (menus: AppMenu[]) => entries(menu(menus, "View").items).map((item) => item.id);
    const modern = ids((await model()).menus);
    const classic = ids((await model({ interface: "classic" })).menus);
    expect(modern).toEqual(expect.arrayContaining(["spacing-comfortable", "spacing-compact", "palette"]));
    expect(classic.filter((id) => id.startsWith("spacing") || id === "palette")).toEqual([]);
    expect(menu((await model({ interface: "classic" })).menus, "View").items.at(-1)).not.toBe("separator");
  });

  it("lists the windows after a separator only when there are any", async () => {
    expect(menu((await model()).menus, "Window").items.at(-1)).not.toBe("separator");
    const windows = [
      { label: "main", title: "Smith", current: true },
      { label: "tree-2", title: "Jones", current: false },
    ];
    const items = menu((await model({ windows })).menus, "Window").items.slice(-3);
    expect(items[0]).toBe("separator");
    expect(items.slice(1).map((item) => item !== "separator" && [item.id, item.label, item.checked])).toEqual([
      ["window:main", "Smith", true],
      ["window:tree-2", "Jones", false],
    ]);
  });

  it("marks a missing recent tree and keeps Clear Menu for a list that has trees", async () => {
    const recentTrees = [
      { path: "/gone.kvr", name: "Gone", exists: false },
      { path: "/here.kvr", name: "", exists: true },
    ];
    const { menus, actions } = await model({ recentTrees });
    const recent = entry(menus, "open-recent").submenu!.filter((item) => item !== "separator");
    expect(recent.map((item) => [item.id, item.label, item.note, item.disabled])).toEqual([
      ["recent:/gone.kvr", "Gone", "— file not found", true],
      ["recent:/here.kvr", "/here.kvr", undefined, false],
      ["recent-clear", "Clear Menu", undefined, false],
    ]);
    recent[1].run();
    expect(actions.openRecentTree).toHaveBeenCalledWith("/here.kvr");

    const empty = entry((await model()).menus, "open-recent").submenu!;
    expect(empty.map((item) => item !== "separator" && [item.id, item.disabled])).toEqual([["recent-none", true], false, ["recent-clear", true]]);
  });

  it("finds entries depth first but never a submenu itself", async () => {
    const { findMenuEntry } = await load();
    const { menus } = await model();
    expect(findMenuEntry(menus, "theme-sepia")?.label).toBe("Sepia");
    expect(findMenuEntry(menus, "theme-menu")).toBeUndefined();
    expect(findMenuEntry(menus, "open-recent")).toBeUndefined();
  });
});
