// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  findShortcut,
  handleShortcutKey,
  matchShortcut,
  platformOf,
  shortcutCommand,
  shortcutLabel,
  shortcutTable,
  type KeyPress,
} from "./shortcuts";

afterEach(() => {
  document.body.innerHTML = "";
});

function press(key: string, modifiers: string, code = ""): KeyPress {
  const has = (name: string) => modifiers.split("+").includes(name);
  return { key, code, ctrlKey: has("ctrl"), metaKey: has("meta"), shiftKey: has("shift"), altKey: has("alt"), repeat: has("repeat") };
}

describe("matching a key press", () => {
  it.each([
    ["S", "meta+shift", "mac", "save-as"],
    ["S", "ctrl+shift", "other", "save-as"],
    ["s", "meta", "mac", "save"],
    ["s", "ctrl", "mac", undefined],
    ["s", "meta", "other", undefined],
    ["s", "ctrl+meta", "any", "save"],
    ["y", "ctrl", "other", "redo"],
    ["y", "meta", "mac", undefined],
    ["z", "ctrl+shift", "other", "redo"],
    ["ArrowLeft", "ctrl+alt", "other", "back"],
    ["ArrowLeft", "ctrl", "other", undefined],
    ["ArrowRight", "meta+alt", "mac", "forward"],
    ["F3", "ctrl+shift", "other", "edit-relationship"],
    ["2", "ctrl", "other", "view-people"],
    ["6", "ctrl", "other", "view-publish"],
    ["7", "ctrl", "other", undefined],
    ["w", "ctrl+alt", "other", "window-close-all"],
    ["s", "ctrl+repeat", "other", undefined],
    ["s", "", "other", undefined],
  ] as const)("%s with %s on %s gives %s", (key, modifiers, platform, id) => {
    expect(matchShortcut(press(key, modifiers), platform)?.id).toBe(id);
  });

  it.each([
    ["ß", "meta+alt", "KeyW", "mac", "window-close-all"],
    ["σ", "ctrl", "KeyS", "other", "save"],
    ["é", "ctrl", "Digit2", "other", "view-people"],
    [";", "ctrl", "Comma", "other", "options"],
    ["s", "ctrl", "KeyD", "other", "save"],
  ] as const)("the physical key decides when %s is typed (%s %s)", (key, modifiers, code, platform, id) => {
    expect(matchShortcut(press(key, modifiers, code), platform)?.id).toBe(id);
  });

  it("leaves keys a text field owns to the field", () => {
    expect(shortcutCommand(press("z", "ctrl"), true, "other")).toBeUndefined();
    expect(shortcutCommand(press("ArrowLeft", "ctrl+alt"), true, "other")).toBeUndefined();
    expect(shortcutCommand(press("z", "ctrl"), false, "other")).toBe("undo");
    expect(shortcutCommand(press("s", "ctrl"), true, "other")).toBe("save");
  });

  it("knows the platform from the browser's platform text", () => {
    expect(["MacIntel", "iPhone", "iPad", "Linux x86_64", "Win32"].map(platformOf)).toEqual(["mac", "mac", "mac", "other", "other"]);
  });
});

describe("shortcut labels", () => {
  it.each([
    ["save-as", "⇧⌘S", "Ctrl+Shift+S"],
    ["back", "⌥⌘←", "Ctrl+Alt+Left"],
    ["forward", "⌥⌘→", "Ctrl+Alt+Right"],
    ["options", "⌘,", "Ctrl+,"],
    ["edit-relationship", "⇧⌘F3", "Ctrl+Shift+F3"],
    ["redo", "⇧⌘Z", "Ctrl+Shift+Z"],
    ["window-close-all", "⌥⌘W", "Ctrl+Alt+W"],
    ["about", undefined, undefined],
  ])("%s reads %s on a Mac and %s elsewhere", (id, mac, other) => {
    expect(shortcutLabel(findShortcut(id, shortcutTable, "mac"), "mac")).toBe(mac);
    expect(shortcutLabel(findShortcut(id, shortcutTable, "other"), "other")).toBe(other);
  });
});

describe("the window's key handling", () => {
  function keydown(target: EventTarget, init: KeyboardEventInit): KeyboardEvent {
    const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
    target.dispatchEvent(event);
    return event;
  }

  function handled(init: KeyboardEventInit, nativeMenu = false, target: EventTarget = document.body): [string[], boolean] {
    const ran: string[] = [];
    const listener = (event: KeyboardEvent) => handleShortcutKey(event, (id) => ran.push(id), nativeMenu, "other");
    document.addEventListener("keydown", listener);
    const event = keydown(target, init);
    document.removeEventListener("keydown", listener);
    return [ran, event.defaultPrevented];
  }

  it("runs a matched command and keeps the browser from acting on the key", () => {
    expect(handled({ key: "s", ctrlKey: true })).toEqual([["save"], true]);
    expect(handled({ key: "q", ctrlKey: true })).toEqual([[], false]);
  });

  it("leaves the key alone under a dialog, to the native menu, and to a text field's own undo", () => {
    expect(handled({ key: "s", ctrlKey: true }, true)).toEqual([[], false]);
    const input = document.body.appendChild(document.createElement("input"));
    expect(handled({ key: "z", ctrlKey: true }, false, input)).toEqual([[], false]);
    const dialog = document.body.appendChild(document.createElement("dialog"));
    dialog.setAttribute("open", "");
    expect(handled({ key: "s", ctrlKey: true })).toEqual([[], false]);
  });

  it("runs a held key once", () => {
    const run = vi.fn();
    const listener = (event: KeyboardEvent) => handleShortcutKey(event, run, false, "other");
    document.addEventListener("keydown", listener);
    keydown(document.body, { key: "d", ctrlKey: true });
    keydown(document.body, { key: "d", ctrlKey: true, repeat: true });
    keydown(document.body, { key: "d", ctrlKey: true, repeat: true });
    document.removeEventListener("keydown", listener);
    expect(run).toHaveBeenCalledOnce();
  });
});
