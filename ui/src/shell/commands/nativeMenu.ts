// The hand-over of a window's menu model to the native menu bar, and the commands it sends back.
import { useEffect, useRef, useState } from "react";
import { invoke, listenMenuCommand, useSubscription } from "../../backend/bridge";
import { findMenuEntry, type AppMenu, type MenuItem } from "./commandTable";
import { findShortcut, isTextField, pageDialogOpen, shortcutTable, type ShortcutBinding } from "./shortcuts";

export type NativeItem =
  | { kind: "separator" }
  | { kind: "item"; id: string; label: string; enabled: boolean; checked?: boolean; accelerator?: string }
  | { kind: "submenu"; id: string; label: string; enabled: boolean; items: NativeItem[] };

export interface NativeMenu {
  label: string;
  items: NativeItem[];
}

function acceleratorKey(key: string): string {
  if (key === "ArrowLeft") return "Left";
  if (key === "ArrowRight") return "Right";
  return key.length === 1 ? key.toUpperCase() : key;
}

export function accelerator(binding: ShortcutBinding): string {
  return `${binding.alt ? "Alt+" : ""}CmdOrCtrl${binding.shift ? "+Shift" : ""}+${acceleratorKey(binding.key)}`;
}

// Undo and redo serve the focused text field too, so their native items stay enabled; with
// nothing to undo the page answers in its status bar.
const FIELD_EDITS = new Set(["undo", "redo"]);

// Notes and keys that the page's own listeners take stay in the page; accelerators come from
// the Mac bindings.
export function MenuCommandModel(menus: readonly AppMenu[], table: readonly ShortcutBinding[] = shortcutTable): NativeMenu[] {
  const convert = (entry: MenuItem): NativeItem => {
    if (entry === "separator") return { kind: "separator" };
    const base = { id: entry.id, label: entry.label, enabled: !entry.disabled || FIELD_EDITS.has(entry.id) };
    if (entry.submenu) return { kind: "submenu", ...base, items: entry.submenu.map(convert) };
    const found = findShortcut(entry.id, table, "mac");
    const binding = found?.ownListener ? undefined : found;
    return {
      kind: "item",
      ...base,
      ...(entry.checked !== undefined && { checked: entry.checked }),
      ...(binding && { accelerator: accelerator(binding) }),
    };
  };
  return menus.map((menu) => ({ label: menu.label, items: menu.items.map(convert) }));
}

export const NATIVE_MENU_DELAY_MS = 50;

// Sends the model whenever its text changes, once per burst. Answers whether the native menu is
// in place: null until the first reply; false (no native menu here) ends all sending.
export function useNativeMenu(menus: readonly AppMenu[], bridge: boolean): boolean | null {
  const [native, setNative] = useState<boolean | null>(null);
  const text = bridge && native !== false ? JSON.stringify(MenuCommandModel(menus)) : "";
  useEffect(() => {
    if (text === "") return;
    const timer = setTimeout(() => {
      invoke("set_native_menu", { menus: JSON.parse(text) }).then(
        (reply) => setNative((previous) => (previous === false ? false : Boolean(reply))),
        () => {},
      );
    }, NATIVE_MENU_DELAY_MS);
    return () => clearTimeout(timer);
  }, [text]);
  return native;
}

function focusedTextField(): boolean {
  return isTextField(document.activeElement);
}

// Undo and redo typed in a text field undo the field; anything else runs the newest model's entry.
export function dispatchMenuCommand(menus: readonly AppMenu[], id: string): void {
  const fieldEdit = FIELD_EDITS.has(id);
  if (fieldEdit && focusedTextField()) {
    document.execCommand(id);
    return;
  }
  const entry = findMenuEntry(menus, id);
  if (entry && (!entry.disabled || fieldEdit)) entry.run();
}

// Listens once for the whole life of the view and always reads the newest model.
export function useMenuCommands(menus: readonly AppMenu[]): void {
  const latest = useRef(menus);
  latest.current = menus;
  useSubscription(() =>
    listenMenuCommand((id) => {
      const fieldEdit = FIELD_EDITS.has(id) && focusedTextField();
      if (pageDialogOpen() && !fieldEdit) return;
      dispatchMenuCommand(latest.current, id);
    }),
  );
}
