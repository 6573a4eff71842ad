// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, settle, type FakeShell } from "../../testing/fakeShell";
import { renderHook } from "../../testing/render";
import { menuActions, shellActions, shellState } from "../../testing/shellState";
import type { AppMenu, MenuItem } from "./commandTable";

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.resetModules();
  document.body.innerHTML = "";
});

async function modelFor(overrides: Parameters<typeof shellState>[0] = {}) {
  const { buildCommandTable, buildMenuModel } = await import("./commandTable");
  const state = shellState(overrides);
  return buildMenuModel(state, buildCommandTable(state, shellActions()), menuActions(), "other");
}

describe("the native menu model", () => {
  it("carries ids, states and Mac accelerators, but no notes or explicit texts", async () => {
    const { MenuCommandModel } = await import("./nativeMenu");
    const native = MenuCommandModel(await modelFor({ recentTrees: [{ path: "/a.kvr", name: "A", exists: false }] }));
    const file = native[0].items;
    const find = (id: string) => native.flatMap((menu) => menu.items).find((item) => "id" in item && item.id === id);
    expect(find("save-as")).toEqual({ kind: "item", id: "save-as", label: "Save As…", enabled: true, accelerator: "CmdOrCtrl+Shift+S" });
    expect(find("back")).toMatchObject({ accelerator: "Alt+CmdOrCtrl+Left" });
    expect(find("redo")).toMatchObject({ accelerator: "CmdOrCtrl+Shift+Z" });
    expect(find("options")).toMatchObject({ accelerator: "CmdOrCtrl+," });
    expect(find("palette")).not.toHaveProperty("accelerator");
    expect(find("privatize")).toMatchObject({ checked: false });
    expect(find("new")).not.toHaveProperty("checked");
    expect(file[3]).toEqual({
      kind: "submenu",
      id: "open-recent",
      label: "Open Recent",
      enabled: true,
      items: [
        { kind: "item", id: "recent:/a.kvr", label: "A", enabled: false },
        { kind: "separator" },
        { kind: "item", id: "recent-clear", label: "Clear Menu", enabled: true },
      ],
    });
    expect(file[7]).toEqual({ kind: "separator" });
  });

  it("keeps Undo and Redo enabled for text fields while other disabled entries stay grey", async () => {
    const { MenuCommandModel } = await import("./nativeMenu");
    const items = MenuCommandModel(await modelFor({ tree: null })).flatMap((menu) => menu.items);
    const enabled = (id: string) => items.some((item) => item.kind !== "separator" && item.id === id && item.enabled);
    expect([enabled("undo"), enabled("redo"), enabled("save")]).toEqual([true, true, false]);
  });
});

describe("sending the menu", () => {
  async function start(reply: (args: Record<string, unknown>) => unknown) {
    vi.useFakeTimers();
    const fake = installFakeShell();
    const sent: unknown[] = [];
    fake.answer("set_native_menu", (args) => {
      sent.push(args.menus);
      return reply(args);
    });
    const { useNativeMenu } = await import("./nativeMenu");
    const menus = await modelFor();
    const hook = await renderHook(({ model }: { model: AppMenu[] }) => useNativeMenu(model, true), { model: menus });
    const after = async (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
    return { hook, sent, after, fake };
  }

  it("sends a burst of changes once, 50 ms after the last", async () => {
    const { hook, sent, after } = await start(() => true);
    await after(30);
    await hook.rerender({ model: await modelFor({ theme: "dark" }) });
    await after(30);
    await hook.rerender({ model: await modelFor({ theme: "sepia" }) });
    await after(49);
    expect(sent).toHaveLength(0);
    await after(1);
    expect(sent).toHaveLength(1);
    expect(JSON.stringify(sent[0])).toContain('"id":"theme-sepia","label":"Sepia","enabled":true,"checked":true');
    expect(hook.current()).toBe(true);
    await hook.rerender({ model: await modelFor({ theme: "sepia" }) });
    await after(100);
    expect(sent).toHaveLength(1);
  });

  it("stops for good after a false answer and retries after a failure", async () => {
    let answer: () => unknown = () => {
      throw "busy";
    };
    const { hook, sent, after } = await start(() => answer());
    await after(50);
    expect(hook.current()).toBeNull();
    answer = () => false;
    await hook.rerender({ model: await modelFor({ theme: "dark" }) });
    await after(50);
    expect(hook.current()).toBe(false);
    await hook.rerender({ model: await modelFor({ theme: "light" }) });
    await after(100);
    expect(sent).toHaveLength(2);
  });
});

describe("commands from the native menu", () => {
  async function listen(extra: MenuItem[] = []): Promise<{ fake: FakeShell; ran: string[] }> {
    const fake = installFakeShell("main");
    const { useMenuCommands } = await import("./nativeMenu");
    const ran: string[] = [];
    const run = (id: string) => () => ran.push(id);
    const menus: AppMenu[] = [
      {
        label: "Edit",
        items: [
          { id: "undo", label: "Undo", disabled: false, run: run("undo") },
          { id: "find", label: "Find…", disabled: true, run: run("find") },
          { id: "sub", label: "Sub", disabled: false, run: run("sub"), submenu: [{ id: "leaf", label: "Leaf", disabled: false, run: run("leaf") }] },
          ...extra,
        ],
      },
    ];
    await renderHook(() => useMenuCommands(menus), {});
    await settle();
    return { fake, ran };
  }

  it("runs disabled undo and redo entries, which answer for themselves", async () => {
    const { fake, ran } = await listen([{ id: "redo", label: "Redo", disabled: true, run: () => ran.push("redo") }]);
    fake.emit("menu-command", { window: "main", id: "redo" });
    expect(ran).toEqual(["redo"]);
  });

  it("runs only enabled entries that are not submenus, for this window", async () => {
    const { fake, ran } = await listen();
    for (const [window, id] of [
      ["main", "sub"],
      ["main", "nowhere"],
      ["main", "find"],
      ["other", "leaf"],
      ["main", "leaf"],
      ["main", "undo"],
    ])
      fake.emit("menu-command", { window, id });
    expect(ran).toEqual(["leaf", "undo"]);
  });

  it("under a page dialog lets only undo typed in a field through, to the field", async () => {
    const { fake, ran } = await listen();
    const execCommand = vi.fn(() => true);
    document.execCommand = execCommand;
    const dialog = document.body.appendChild(document.createElement("dialog"));
    dialog.setAttribute("open", "");
    fake.emit("menu-command", { window: "main", id: "undo" });
    fake.emit("menu-command", { window: "main", id: "leaf" });
    const input = dialog.appendChild(document.createElement("input"));
    input.focus();
    fake.emit("menu-command", { window: "main", id: "undo" });
    fake.emit("menu-command", { window: "main", id: "redo" });
    expect(ran).toEqual([]);
    expect(execCommand.mock.calls).toEqual([["undo"], ["redo"]]);
  });
});
