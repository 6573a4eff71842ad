// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, settle, type FakeShell } from "../testing/fakeShell";
import { byText, cleanUpPage, renderUi, user } from "../testing/render";

afterEach(async () => {
  vi.useRealTimers();
  await cleanUpPage();
});

const SMITH = { path: "/trees/smith.kvr", name: "Smith", tree_id: "s1", stats: { persons: 2, facts: 1, master_sources: 0 } };
const PEOPLE: Record<number, unknown> = {
  1: { id: 1, names: [{ given: "Ann", surname: "Smith" }] },
  2: { id: 2, names: [{ given: "Bob", surname: "Smith" }] },
};

interface Start {
  tree?: unknown;
  native?: boolean;
  preferences?: Record<string, unknown>;
  holdPersons?: boolean;
  startupError?: string;
  recent?: unknown[];
}

async function start({ tree = null, native = true, preferences = {}, holdPersons = false, startupError = "", recent = [] }: Start = {}) {
  localStorage.setItem("kivora-preferences", JSON.stringify(preferences));
  const fake = installFakeShell();
  const replies: Record<string, (args: Record<string, unknown>) => unknown> = {
    tree_info: () => tree,
    startup_error: () => startupError,
    history_depth: () => [0, 0],
    recent_trees: () => recent,
    list_windows: () => [],
    user_preferences: () => ({}),
    ui_setting_get: () => null,
    ui_setting_set: () => null,
    set_native_menu: () => native,
    home_person: () => 1,
    existing_persons: (args) => args.ids,
    list_persons: () => [
      { id: 1, display_name: "Ann Smith" },
      { id: 2, display_name: "Bob Smith" },
    ],
  };
  for (const [command, reply] of Object.entries(replies)) fake.answer(command, reply);
  if (!holdPersons) fake.answer("get_person", (args) => PEOPLE[args.id as number]);
  const { AppShell } = await import("./AppShell");
  const view = await renderUi(<AppShell />);
  await user(settle);
  return { fake, view, root: view.container };
}

const statusText = (root: HTMLElement) => root.querySelector(".status-bar [role=status]")?.textContent;
const shownPerson = (root: HTMLElement) => root.querySelector(".context-person")?.textContent ?? null;
const command = (fake: FakeShell, id: string) => user(() => fake.emit("menu-command", { window: "main", id }));

describe("the application shell", () => {
  it("shows the launch failure and starts on Plan without a tree", async () => {
    const { root } = await start({ startupError: "The tree you last worked on could not be reopened" });
    expect(statusText(root)).toBe("The tree you last worked on could not be reopened");
    expect(root.querySelector(".content")?.getAttribute("data-workspace")).toBe("plan");
    expect(root.querySelector(".tree-selector")?.textContent).toContain("No tree open");
  });

  it("shows a classic window without a tree the empty state in People", async () => {
    const { fake, root } = await start({ preferences: { "general.interface": "classic" } });
    await command(fake, "view-people");
    expect(root.querySelector(".content")?.getAttribute("aria-label")).toBe("people workspace");
    expect(root.querySelector(".empty-state strong")?.textContent).toBe("Open a family tree to begin");
  });

  it("lands a modern window without a tree on the recent trees, and opens one from there", async () => {
    let tree: unknown = null;
    const recent = [
      { path: "/trees/gone.kvr", name: "Gone", exists: false },
      { path: SMITH.path, name: "Smith", exists: true },
    ];
    const { fake, root } = await start({ recent });
    fake.answer("tree_info", () => tree);
    fake.answer("open_tree", () => {
      tree = SMITH;
      return SMITH;
    });
    await command(fake, "view-people");
    const rows = [...root.querySelectorAll<HTMLButtonElement>(".modern-welcome .m-list-row")];
    expect(rows.map((row) => [row.title, row.disabled])).toEqual([
      ["/trees/gone.kvr", true],
      [SMITH.path, false],
    ]);
    await user(() => rows[1].click());
    await user(settle);
    expect(statusText(root)).toBe(`Opened ${SMITH.path}`);
    await command(fake, "view-sources");
    expect(root.querySelector(".m-library-tabs [aria-current=page]")?.textContent).toContain("Sources");
  });

  it("reopens a closed tree from Open Recent with one message, once the tree is shown", async () => {
    const { fake, root } = await start({ tree: SMITH, recent: [{ path: SMITH.path, name: "Smith", exists: true }] });
    fake.answer("tree_info", () => null);
    await user(() => fake.emit("tree-changed", {}));
    await user(settle);
    expect(statusText(root)).toBe("Tree closed");
    let show: (tree: unknown) => void = () => {};
    fake.answer("open_tree", () => SMITH);
    fake.answer("tree_info", () => new Promise((resolve) => (show = resolve)));
    await command(fake, `recent:${SMITH.path}`);
    await user(settle);
    // Opened, but not yet shown: still at work, not back to the earlier "Tree closed".
    expect(statusText(root)).toBe("Working…");
    await user(() => show(SMITH));
    await user(settle);
    expect(statusText(root)).toBe(`Opened ${SMITH.path}`);
  });

  it.each([
    [true, false],
    [false, true],
  ])("with a native menu answer of %s draws the in-page menu bar: %s", async (native, drawn) => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const { root } = await start({ native });
    await act(async () => void (await vi.advanceTimersByTimeAsync(60)));
    expect(root.querySelector("[role=menubar]") !== null).toBe(drawn);
  });

  it("opens a tree with people on People with the home person, and Back returns to the first choice", async () => {
    const { fake, root } = await start({ tree: SMITH });
    await user(settle);
    expect(statusText(root)).toBe(`Opened ${SMITH.path}`);
    expect(root.querySelector(".content")?.getAttribute("data-workspace")).toBe("people");
    expect(root.querySelector(".tree-selector strong")?.textContent).toBe("Smith");
    expect(root.querySelector(".modern-status-stats")?.textContent).toBe("2 people · 1 fact · 0 sources");
    expect(shownPerson(root)).toBe("Ann Smith");
    await user(() => byText(root, ".people-row-name", "Smith, Bob").click());
    await user(settle);
    expect(shownPerson(root)).toBe("Bob Smith");
    await command(fake, "back");
    await user(settle);
    expect(shownPerson(root)).toBe("Ann Smith");
  });

  it("tops a modern window with the bar: the person's crumb, and Ctrl+K opening the palette", async () => {
    const { root } = await start({ tree: SMITH });
    await user(settle);
    const crumbs = () => [...root.querySelectorAll(".m-topbar-breadcrumb li")].map((crumb) => crumb.textContent);
    expect(root.querySelector(".m-topbar-tree-name")?.textContent).toBe("Smith");
    expect(crumbs()).toEqual([]);
    await user(() => root.querySelector<HTMLButtonElement>(".modern-status-person")!.click());
    expect(crumbs()).toEqual(["Tree", "Ann Smith"]);
    await user(() => void document.dispatchEvent(new KeyboardEvent("keydown", { key: "k", ctrlKey: true, bubbles: true })));
    expect(document.querySelector("dialog[open]")?.getAttribute("aria-label")).toBe("Command palette");
  });

  it("draws no top bar in the classic look", async () => {
    const { root } = await start({ tree: SMITH, preferences: { "general.interface": "classic" } });
    expect(root.querySelector(".modern-topbar")).toBeNull();
    expect(root.querySelector(".tree-selector")).not.toBeNull();
  });

  it("drops a person's detail that arrives after a newer selection", async () => {
    const { fake, root } = await start({ tree: SMITH, holdPersons: true });
    const loads = () => fake.calls.filter((call) => call.command === "get_person");
    await user(() => byText(root, ".people-row-name", "Smith, Bob").click());
    await user(() => byText(root, ".people-row-name", "Smith, Ann").click());
    const [home, bob, ann] = loads();
    await user(() => ann.resolve(PEOPLE[1]));
    await user(() => bob.resolve(PEOPLE[2]));
    await user(() => home.resolve(PEOPLE[1]));
    expect(shownPerson(root)).toBe("Ann Smith");
  });

  it("refreshes the tree once for an undo: by the change event the back end sends", async () => {
    const { fake, root } = await start({ tree: SMITH });
    let infos = 0;
    fake.answer("tree_info", () => {
      infos += 1;
      return SMITH;
    });
    fake.answer("history_depth", () => [1, 0]);
    await user(() => fake.emit("tree-changed", { windows: ["main"] }));
    await user(settle);
    infos = 0;
    // As the back end does: the change is announced before the answer.
    fake.answer("undo", () => {
      fake.emit("tree-changed", { windows: ["main"] });
      return "Fix name";
    });
    await command(fake, "undo");
    await user(settle);
    expect(statusText(root)).toBe("Undid: Fix name");
    expect(infos).toBe(1);
  });

  it("enables Undo after an edit made elsewhere, and Ctrl+Z from the native menu undoes it", async () => {
    const { fake, root } = await start({ tree: SMITH });
    const undoButton = () => root.querySelector<HTMLButtonElement>(".status-bar button[title^=Undo]")!;
    expect(undoButton().disabled).toBe(true);
    // The bridge, or another window on the tree, made an edit: only the change event tells.
    fake.answer("history_depth", () => [1, 0]);
    await user(() => fake.emit("tree-changed", { windows: ["main"] }));
    await user(settle);
    expect(undoButton().disabled).toBe(false);
    let undone = 0;
    fake.answer("undo", () => {
      undone += 1;
      return "Add person";
    });
    await command(fake, "undo");
    await user(settle);
    expect(undone).toBe(1);
    expect(statusText(root)).toBe("Undid: Add person");
  });

  it("says there is nothing to undo or redo instead of doing nothing", async () => {
    const { fake, root } = await start({ tree: SMITH });
    const asked: string[] = [];
    for (const id of ["undo", "redo"]) fake.answer(id, () => void asked.push(id));
    for (const [id, text] of [
      ["undo", "Nothing to undo"],
      ["redo", "Nothing to redo"],
    ]) {
      await command(fake, id);
      expect(statusText(root)).toBe(text);
    }
    expect(asked).toEqual([]);
  });

  it("hosts a tool from the menu, and closes the tree's dialogs when another tree opens", async () => {
    let tree: unknown = SMITH;
    const { fake, root } = await start({ tree: SMITH });
    fake.answer("tree_info", () => tree);
    await command(fake, "compact-file");
    expect(root.querySelector("dialog[open] h2")?.textContent).toBe("Compact File");
    tree = { ...SMITH, path: "/trees/jones.kvr", tree_id: "j1" };
    await user(() => fake.emit("tree-changed", {}));
    await user(settle);
    expect(root.querySelector("dialog[open]")).toBeNull();
    expect(statusText(root)).toBe("Opened /trees/jones.kvr");
  });
});

describe("the shell without a back end", () => {
  it("tells the user in the content area and reads Ready", async () => {
    const { AppShell } = await import("./AppShell");
    const { container } = await renderUi(<AppShell />);
    expect(container.querySelector(".notice-banner")?.textContent).toContain(
      "Desktop backend unavailable. Open Kivora to work with local family trees.",
    );
    expect(statusText(container)).toBe("Ready");
  });
});

describe("the dialog state", () => {
  it("opens dialogs by the table's requests, and another tree closes only the tree's own", async () => {
    // Loaded here, since the shell's modules must first meet the test's back end.
    const { NO_DIALOGS, withDialog, withoutTreeDialogs } = await import("./dialogState");
    const requests = [
      { dialog: "SearchDialog" },
      { dialog: "OptionsDialog" },
      { dialog: "WorkflowDialog", args: { title: "Backup tree" } },
      { dialog: "EditRecordDialog", args: { kind: "relationship", id: 30 } },
      { dialog: "SoundexCalculatorDialog" },
      { dialog: "ManageRepositoriesDialog" },
      { dialog: "TreeFileDialog", args: { mode: "save-as" } },
      { dialog: "NoSuchDialog" },
    ];
    const open = { ...requests.reduce(withDialog, NO_DIALOGS), tool: "compact-file", palette: true };
    expect(open).toMatchObject({
      search: true,
      options: true,
      workflow: "backup",
      record: { kind: "relationship", id: 30 },
      calculator: "soundex",
      manager: "repositories",
      treeFile: "save-as",
    });
    expect(withoutTreeDialogs(open)).toEqual({ ...NO_DIALOGS, options: true, calculator: "soundex", palette: true });
  });
});
