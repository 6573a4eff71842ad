// The keyboard shortcuts: the bindings of the command records as one table that the page, the
// native menu's accelerators and every label showing a key read, and how a key press is matched
// against it.
import { useEffect, useRef } from "react";
import { ACTIONS, type KeyBinding, type Platform } from "./actions";

export interface ShortcutBinding extends KeyBinding {
  id: string;
}

// Every command's bindings, in the order of the command records.
export const shortcutTable: readonly ShortcutBinding[] = ACTIONS.flatMap((action) =>
  (action.keys ?? []).map((binding) => ({ id: action.id, ...binding })),
);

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
      !binding.ownListener &&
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

// Arrow glyphs: the arrows drawn on every platform, as the top bar's narrow hints show them.
export interface KeyLabelStyle {
  arrowGlyphs?: boolean;
}

export function keyLabel(key: string, platform: Platform, style: KeyLabelStyle = {}): string {
  const glyphs = platform === "mac" || style.arrowGlyphs;
  if (key === "ArrowLeft") return glyphs ? "←" : "Left";
  if (key === "ArrowRight") return glyphs ? "→" : "Right";
  return key.length === 1 ? key.toUpperCase() : key;
}

export function shortcutLabel(
  binding: ShortcutBinding | undefined,
  platform: Platform = currentPlatform,
  style: KeyLabelStyle = {},
): string | undefined {
  if (!binding) return undefined;
  const key = keyLabel(binding.key, platform, style);
  if (platform === "mac") return `${binding.alt ? "⌥" : ""}${binding.shift ? "⇧" : ""}⌘${key}`;
  return ["Ctrl", ...(binding.alt ? ["Alt"] : []), ...(binding.shift ? ["Shift"] : []), key].join("+");
}

// The key a command's record shows, as the platform writes it, or undefined for none.
export function commandKeyText(id: string, platform: Platform = currentPlatform, style: KeyLabelStyle = {}): string | undefined {
  return shortcutLabel(findShortcut(id, shortcutTable, platform), platform, style);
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
