// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { byText, cleanUpPage, pressKey, renderUi, user } from "../testing/render";
import type { AppMenu, MenuEntry } from "./commands/commandTable";
import { MenuBar } from "./MenuBar";

afterEach(cleanUpPage);

function entry(id: string, extra: Partial<MenuEntry> = {}): MenuEntry {
  return { id, label: id, disabled: false, run: vi.fn(), ...extra };
}

function model(): AppMenu[] {
  return [
    {
      label: "File",
      items: [
        entry("new", { disabled: true }),
        entry("open", { shortcut: "Ctrl+O" }),
        "separator",
        entry("recent", { submenu: [entry("tree-a", { note: "— file not found", shortcut: "Ctrl+1" }), entry("tree-b")] }),
        entry("close"),
      ],
    },
    { label: "Edit", items: [entry("undo", { disabled: true }), entry("privatize", { checked: true }), entry("find", { checked: false })] },
    { label: "Help", items: [entry("about")] },
  ];
}

async function draw(menus = model()) {
  const rendered = await renderUi(<MenuBar menus={menus} />);
  const button = (label: string) => byText<HTMLButtonElement>(rendered.container, ".menu-bar-button", label);
  const openMenu = () => rendered.container.querySelector(".menu-bar-list");
  const focused = () => document.activeElement?.textContent;
  return { menus, button, openMenu, focused, container: rendered.container };
}

describe("the menu bar", () => {
  it("opens one menu at a time by pointer and closes on a press outside or Escape", async () => {
    const { button, openMenu, container } = await draw();
    expect(container.querySelector("[role='menubar']")?.getAttribute("aria-label")).toBe("Application menus");
    expect(container.querySelector(".menu-bar-trailing")?.textContent).toBe("Kivora · local tree");
    await user(() => button("File").click());
    expect(openMenu()?.getAttribute("aria-label")).toBe("File");
    await user(() => void button("Edit").dispatchEvent(new PointerEvent("pointerover", { bubbles: true })));
    expect(openMenu()?.getAttribute("aria-label")).toBe("Edit");
    await user(() => button("Edit").click());
    expect(openMenu()).toBeNull();
    await user(() => void button("Help").dispatchEvent(new PointerEvent("pointerover", { bubbles: true })));
    expect(openMenu()).toBeNull();
    await user(() => button("Help").click());
    await user(() => void document.body.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true })));
    expect(openMenu()).toBeNull();
    await user(() => button("Help").click());
    await user(() => pressKey(document.body, "Escape"));
    expect(openMenu()).toBeNull();
  });

  it("draws check items, notes, shortcuts and submenus", async () => {
    const { button, openMenu } = await draw();
    await user(() => button("Edit").click());
    const roles = [...openMenu()!.querySelectorAll("button")].map((item) => [item.textContent, item.getAttribute("role"), item.getAttribute("aria-checked")]);
    expect(roles).toEqual([
      ["undo", "menuitem", null],
      ["✓privatize", "menuitemcheckbox", "true"],
      ["find", "menuitemcheckbox", "false"],
    ]);
    await user(() => button("File").click());
    expect(byText(openMenu()!, "button", "openCtrl+O")).toBeTruthy();
    await user(() => byText(openMenu()!, "button", "recent▸").click());
    const sub = openMenu()!.querySelector(".menu-bar-sublist")!;
    expect([...sub.querySelectorAll("button")].map((item) => item.textContent)).toEqual(["tree-a — file not found", "tree-b"]);
    await user(() => byText(openMenu()!, "button", "recent▸").click());
    expect(openMenu()!.querySelector(".menu-bar-sublist")).toBeNull();
  });

  it("runs a chosen entry after closing and giving the focus back", async () => {
    const { menus, button, openMenu } = await draw();
    const field = document.body.appendChild(document.createElement("input"));
    field.focus();
    await user(() => button("File").click());
    let focusAtRun: Element | null = null;
    const close = menus[0].items[4] as MenuEntry;
    vi.mocked(close.run).mockImplementation(() => (focusAtRun = document.activeElement));
    await user(() => byText(openMenu()!, "button", "close").click());
    expect(openMenu()).toBeNull();
    expect(focusAtRun).toBe(field);

    field.remove();
    await user(() => button("Help").click());
    await user(() => byText(openMenu()!, "button", "about").click());
    expect(document.activeElement).toBe(button("Help"));
    expect(menus[2].items[0] !== "separator" && menus[2].items[0].run).toHaveBeenCalledOnce();
  });

  it("moves by keys across buttons and entries, skipping disabled ones and wrapping", async () => {
    const { button, openMenu, focused } = await draw();
    button("Help").focus();
    await user(() => pressKey(button("Help"), "ArrowRight"));
    expect(focused()).toBe("File");
    expect(openMenu()).toBeNull();
    await user(() => pressKey(button("File"), "ArrowDown"));
    expect(focused()).toBe("openCtrl+O");
    const steps: [string, string][] = [
      ["ArrowDown", "recent▸"],
      ["ArrowDown", "close"],
      ["ArrowDown", "openCtrl+O"],
      ["ArrowUp", "close"],
      ["Home", "openCtrl+O"],
      ["End", "close"],
    ];
    for (const [key, expected] of steps) {
      await user(() => pressKey(document.activeElement!, key));
      expect(focused()).toBe(expected);
    }
    await user(() => pressKey(document.activeElement!, "ArrowLeft"));
    expect(openMenu()?.getAttribute("aria-label")).toBe("Help");
    expect(focused()).toBe("about");
    await user(() => pressKey(document.activeElement!, "ArrowRight"));
    expect(openMenu()?.getAttribute("aria-label")).toBe("File");
    await user(() => pressKey(document.activeElement!, "Escape"));
    expect(openMenu()).toBeNull();
    expect(document.activeElement).toBe(button("File"));
  });

  it("switches the open menu with the focus when arrowing across buttons", async () => {
    const { button, openMenu, focused } = await draw();
    await user(() => button("Edit").click());
    button("Edit").focus();
    await user(() => pressKey(button("Edit"), "ArrowRight"));
    expect(focused()).toBe("Help");
    expect(openMenu()?.getAttribute("aria-label")).toBe("Help");
  });
});
