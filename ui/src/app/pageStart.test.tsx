// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, settle } from "../testing/fakeShell";
import { byText, user } from "../testing/render";

afterEach(() => {
  document.body.innerHTML = "";
  for (const name of ["data-theme", "data-theme-variant", "data-interface", "data-density"]) {
    document.documentElement.removeAttribute(name);
  }
  localStorage.clear();
  vi.unstubAllGlobals();
  vi.resetModules();
});

async function start(treeInfo: unknown) {
  localStorage.setItem("kivora-preferences", JSON.stringify({ "general.theme": "sepia", "general.interface": "classic" }));
  const fake = installFakeShell();
  const reported: unknown[] = [];
  fake.answer("tree_info", () => treeInfo);
  fake.answer("user_preferences", () => ({}));
  fake.answer("ui_setting_get", () => null);
  fake.answer("check_date", () => ({ error: null }));
  fake.answer("report_ui_error", (args) => reported.push(args));
  const { startPage } = await import("./pageStart");
  const root = document.body.appendChild(document.createElement("div"));
  let before: { attributes: (string | null)[]; drawn: boolean } | undefined;
  await act(async () => {
    startPage(root);
    const element = document.documentElement;
    before = {
      attributes: ["data-theme", "data-theme-variant", "data-interface"].map((name) => element.getAttribute(name)),
      drawn: root.childElementCount > 0,
    };
  });
  await user(settle);
  return { fake, root, before: before!, reported };
}

describe("the page start", () => {
  it("sets the look before React draws, then draws, and reports uncaught errors", async () => {
    const { root, before, reported } = await start(null);
    expect(before).toEqual({ attributes: ["light", "sepia", "classic"], drawn: false });
    expect(root.querySelector(".status-bar [role=status]")?.textContent).toBe("Ready");
    window.dispatchEvent(new ErrorEvent("error", { error: new TypeError("x is undefined") }));
    await settle();
    expect(reported).toEqual([expect.objectContaining({ message: "TypeError: x is undefined" })]);
  });

  it.each([
    [null, true],
    [{ path: "/trees/a.kvr", name: "a", tree_id: "t1" }, false],
  ])("opens Options on the menu's command; with tree %j the tree's settings are disabled: %s", async (tree, disabled) => {
    const { fake, root } = await start(tree);
    fake.answer("launch_preferences", () => ({ reopen_last_tree: true, check_for_updates: false, share_usage_statistics: false, send_crash_reports: false, privacy_prompted: true, updates_prompted: true }));
    fake.answer("set_launch_preferences", () => null);
    await user(() => fake.emit("menu-command", { window: "other", id: "options" }));
    expect(root.querySelector("dialog")).toBeNull();
    await user(() => fake.emit("menu-command", { window: "main", id: "options" }));
    await user(settle);
    expect(root.querySelector("dialog h2")?.textContent).toBe("Options");
    await user(() => byText(root, ".options-tab-label", "Dates/Names/Places").closest("button")!.click());
    expect(root.querySelector<HTMLInputElement>('[aria-label="Home country"]')!.disabled).toBe(disabled);
    await user(() => byText<HTMLButtonElement>(root, "button", "OK").click());
    await user(settle);
    expect(root.querySelector("dialog")).toBeNull();
    expect(root.querySelector(".status-bar [role=status]")!.textContent).toBe("Options saved");
  });
});
