// The keyboard shortcuts: one table of bindings that the page, the native menu's accelerators
// and every label showing a key read, and how a key press is matched against it.
import { useEffect, useRef } from "react";
import { mainWorkspaces } from "../workspaces";

export type Platform = "mac" | "other";

export interface ShortcutBinding {
  id: string;
  key: string;
  shift?: boolean;
  alt?: boolean;
  // A focused text field keeps the key for itself (its own undo, caret movement).
  fieldOwnsKey?: boolean;
  // A second binding of a command, never shown as its label.
  alias?: boolean;
  platform?: Platform;
}

const FIXED_BINDINGS: readonly ShortcutBinding[] = [
  { id: "new", key: "n" },
  { id: "open", key: "o" },
  { id: "save", key: "s" },
  { id: "save-as", key: "s", shift: true },
  { id: "undo", key: "z", fieldOwnsKey: true },
  { id: "redo", key: "z", shift: true, fieldOwnsKey: true },
  { id: "redo", key: "y", fieldOwnsKey: true, alias: true, platform: "other" },
  { id: "find", key: "f" },
  { id: "edit-person", key: "F3" },
  { id: "edit-relationship", key: "F3", shift: true },
  { id: "back", key: "ArrowLeft", alt: true, fieldOwnsKey: true },
  { id: "forward", key: "ArrowRight", alt: true, fieldOwnsKey: true },
  { id: "date-calculator", key: "d" },
  { id: "options", key: "," },
  { id: "window-close", key: "w" },
  { id: "window-close-all", key: "w", alt: true },
];

export const shortcutTable: readonly ShortcutBinding[] = [
  ...FIXED_BINDINGS,
  ...mainWorkspaces.slice(0, 9).map((workspace, index) => ({ id: `view-${workspace.id}`, key: String(index + 1) })),
];

export function platformOf(platformText: string): Platform {
  return /Mac|iPhone|iPad/.test(platformText) ? "mac" : "other";
}

export const currentPlatform: Platform = platformOf(typeof navigator === "undefined" ? "" : navigator.platform);

export type KeyPress = Pick<KeyboardEvent, "key" | "code" | "shiftKey" | "altKey" | "ctrlKey" | "metaKey" | "repeat">;

export function keyMatches(event: Pick<KeyboardEvent, "key" | "code">, key: string): boolean {
  if (event.key.toLowerCase() === key.toLowerCase()) return true;
  // The physical key decides when the layout or Alt changes the typed character.
  if (/^[a-z]$/i.test(key)) return event.code === `Key${key.toUpperCase()}`;
  if (/^[0-9]$/.test(key)) return event.code === `Digit${key}`;
  return key === "," && event.code === "Comma";
}

function commandModifierDown(event: KeyPress, platform: Platform | "any"): boolean {
  if (platform === "mac") return event.metaKey && !event.ctrlKey;
  if (platform === "other") return event.ctrlKey && !event.metaKey;
  return event.ctrlKey || event.metaKey;
}

export function matchShortcut(
  event: KeyPress,
  platform: Platform | "any" = "any",
  table: readonly ShortcutBinding[] = shortcutTable,
): ShortcutBinding | undefined {
  if (event.repeat || !commandModifierDown(event, platform)) return undefined;
  return table.find(
    (binding) =>
      Boolean(binding.shift) === event.shiftKey &&
      Boolean(binding.alt) === event.altKey &&
      (platform === "any" || binding.platform === undefined || binding.platform === platform) &&
      keyMatches(event, binding.key),
  );
}

export function shortcutCommand(
  event: KeyPress,
  inTextField: boolean,
  platform: Platform | "any" = currentPlatform,
  table: readonly ShortcutBinding[] = shortcutTable,
): string | undefined {
  const binding = matchShortcut(event, platform, table);
  if (!binding || (inTextField && binding.fieldOwnsKey)) return undefined;
  return binding.id;
}

export function findShortcut(
  id: string,
  table: readonly ShortcutBinding[] = shortcutTable,
  platform?: Platform,
): ShortcutBinding | undefined {
  return table.find(
    (binding) =>
      binding.id === id && !binding.alias && (binding.platform === undefined || platform === undefined || binding.platform === platform),
  );
}

function keyLabel(key: string, platform: Platform): string {
  if (key === "ArrowLeft") return platform === "mac" ? "←" : "Left";
  if (key === "ArrowRight") return platform === "mac" ? "→" : "Right";
  return key.length === 1 ? key.toUpperCase() : key;
}

export function shortcutLabel(binding: ShortcutBinding | undefined, platform: Platform = currentPlatform): string | undefined {
  if (!binding) return undefined;
  const key = keyLabel(binding.key, platform);
  if (platform === "mac") return `${binding.alt ? "⌥" : ""}${binding.shift ? "⇧" : ""}⌘${key}`;
  return ["Ctrl", ...(binding.alt ? ["Alt"] : []), ...(binding.shift ? ["Shift"] : []), key].join("+");
}

// An explicit shortcut text written for Ctrl, as the platform shows it.
export function platformShortcutText(text: string, platform: Platform = currentPlatform): string {
  if (platform !== "mac") return text;
  return text.replace("Ctrl+Alt+", "⌥⌘").replace("Ctrl+Shift+", "⇧⌘").replace("Ctrl+", "⌘");
}

export function isTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement || target.isContentEditable;
}

export function pageDialogOpen(): boolean {
  return document.querySelector("dialog[open]") !== null;
}

// The window's key handling. With the native menu in place its accelerators deliver every key
// the table knows, through "menu-command", so the page leaves them alone and nothing runs twice.
export function handleShortcutKey(
  event: KeyboardEvent,
  run: (id: string) => void,
  nativeMenu: boolean,
  platform: Platform = currentPlatform,
): void {
  if (pageDialogOpen()) return;
  if (nativeMenu && matchShortcut(event, platform)) return;
  const id = shortcutCommand(event, isTextField(event.target), platform);
  if (id === undefined) return;
  event.preventDefault();
  run(id);
}

export function useShortcutKeys(run: (id: string) => void, nativeMenu: boolean, platform: Platform = currentPlatform): void {
  const latest = useRef({ run, nativeMenu, platform });
  latest.current = { run, nativeMenu, platform };
  useEffect(() => {
    const listener = (event: KeyboardEvent) =>
      handleShortcutKey(event, (id) => latest.current.run(id), latest.current.nativeMenu, latest.current.platform);
    document.addEventListener("keydown", listener);
    return () => document.removeEventListener("keydown", listener);
  }, []);
}
