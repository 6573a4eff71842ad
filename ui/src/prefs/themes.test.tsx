// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderHook } from "../testing/render";
import { applyTheme, resolveTheme, THEMES } from "./themes";

describe("resolveTheme", () => {
  it.each([
    ["system", false, "light", null],
    ["system", true, "dark", null],
    ["purple", true, "dark", null],
    ["light", true, "light", null],
    ["sepia", true, "light", "sepia"],
    ["slate", false, "dark", "slate"],
    ["contrast", true, "light", "contrast"],
    ["contrast-dark", false, "dark", "contrast"],
  ])("%s with a dark system %s is %s / %s", (id, systemDark, base, variant) => {
    expect(resolveTheme(id, systemDark)).toMatchObject({ base, variant });
  });

  it("lists the seven themes in order", () => {
    expect(THEMES.map((theme) => theme.label)).toEqual([
      "System", "Light", "Dark", "Sepia", "Slate", "High Contrast Light", "High Contrast Dark",
    ]);
  });
});

describe("the root attributes", () => {
  let dark = false;
  const changes = new Set<() => void>();

  beforeEach(() => {
    localStorage.clear();
    dark = false;
    vi.stubGlobal("matchMedia", () => ({
      get matches() {
        return dark;
      },
      addEventListener: (_: string, listener: () => void) => changes.add(listener),
      removeEventListener: (_: string, listener: () => void) => changes.delete(listener),
    }));
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.resetModules();
  });

  it("drops the variant when a theme has none", () => {
    const root = document.createElement("html");
    applyTheme(root, resolveTheme("sepia", false));
    expect(root.getAttribute("data-theme-variant")).toBe("sepia");
    applyTheme(root, resolveTheme("light", false));
    expect(root.hasAttribute("data-theme-variant")).toBe(false);
  });

  it("are set before drawing and follow the preferences and the computer's appearance", async () => {
    localStorage.setItem("kivora-preferences", '{"general.theme":"sepia","general.interface":"classic"}');
    const { applyStoredLook, useLookAttributes } = await import("./themes");
    const { setPreferences } = await import("./settingsStore");
    const root = document.createElement("html");
    applyStoredLook(root);
    const attributes = () => Object.fromEntries([...root.attributes].map((attribute) => [attribute.name, attribute.value]));
    expect(attributes()).toEqual({ "data-theme": "light", "data-theme-variant": "sepia", "data-interface": "classic", "data-density": "comfortable" });

    const view = await renderHook(() => useLookAttributes(root), {});
    await act(() => setPreferences({ "general.theme": "system", "general.interface": "modern", "general.interfaceDensity": "compact" }));
    expect(attributes()).toEqual({ "data-theme": "light", "data-interface": "modern", "data-density": "compact" });
    dark = true;
    await act(async () => changes.forEach((listener) => listener()));
    expect(root.getAttribute("data-theme")).toBe("dark");
    await view.unmount();
    expect(changes.size).toBe(0);
  });
});
