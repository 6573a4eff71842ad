// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanUpPage, renderUi } from "../../testing/render";
import { menuActions, shellActions, shellState } from "../../testing/shellState";
import type { KeyBinding } from "./actions";
import type { AppMenu, MenuEntry } from "./commandTable";

afterEach(async () => {
  await cleanUpPage();
  vi.resetModules();
});

function menuEntry(menus: readonly AppMenu[], id: string): MenuEntry | undefined {
  return menus.flatMap((menu) => menu.items).find((item): item is MenuEntry => item !== "separator" && item.id === id);
}

describe("the command records", () => {
  it("are what the status bar, the menus, the native menu and the key matcher read for undo", async () => {
    // Loaded afresh, with the record changed before anything reads it.
    const { actionRecord } = await import("./actions");
    const undo = actionRecord("undo") as { label: string; keys?: readonly KeyBinding[] };
    undo.label = "Take Back";
    undo.keys = [{ key: "u", alt: true, fieldOwnsKey: true }];
    const { buildCommandTable, buildMenuModel } = await import("./commandTable");
    const { MenuCommandModel } = await import("./nativeMenu");
    const { matchShortcut } = await import("./shortcuts");
    const { StatusBar } = await import("../StatusBar");

    const state = shellState();
    const table = buildCommandTable(state, shellActions());
    const menus = buildMenuModel(state, table, menuActions(), "other");
    expect(menuEntry(menus, "undo")).toMatchObject({ label: "Take Back", shortcut: "Ctrl+Alt+U" });
    const native = MenuCommandModel(menus).flatMap((menu) => menu.items);
    expect(native.find((item) => item.kind === "item" && item.id === "undo")).toMatchObject({ accelerator: "Alt+CmdOrCtrl+U" });
    expect(matchShortcut({ key: "u", code: "KeyU", ctrlKey: true, altKey: true, shiftKey: false, metaKey: false, repeat: false }, "other")?.id).toBe("undo");

    const { container } = await renderUi(
      <StatusBar
        modern
        busy={false}
        status=""
        tree={null}
        commands={table}
        onCommand={() => {}}
        undoDepth={1}
        redoDepth={0}
        person={null}
        onOpenPerson={() => {}}
        platform="mac"
      />,
    );
    const button = container.querySelector<HTMLButtonElement>(".modern-status-undo")!;
    expect([button.textContent, button.title]).toEqual(["Take Back", "Take Back (⌥⌘U outside text fields)"]);
  });
});
