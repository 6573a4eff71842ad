// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import type { TreeInfo } from "../backend/records";
import { byText, cleanUpPage, renderUi, user } from "../testing/render";
import { WorkspaceStrip } from "./WorkspaceStrip";

afterEach(cleanUpPage);

const smith: TreeInfo = { path: "/trees/smith.kvr", name: "Smith" };

async function draw(props: { tree?: TreeInfo | null; privatized?: boolean; workspace?: string; platform?: "mac" | "other" } = {}) {
  const onCommand = vi.fn();
  const { container } = await renderUi(
    <WorkspaceStrip
      tree={props.tree === undefined ? smith : props.tree}
      privatized={props.privatized ?? false}
      workspace={props.workspace ?? "people"}
      onCommand={onCommand}
      platform={props.platform ?? "other"}
    />,
  );
  const tabs = () => [...container.querySelectorAll<HTMLButtonElement>(".ws-tab")];
  return { container, onCommand, tabs, selector: container.querySelector<HTMLButtonElement>(".tree-selector")! };
}

describe("the workspace strip", () => {
  it("draws the six main tabs with icons and shortcut tooltips, marking the one shown", async () => {
    const { container, tabs, onCommand } = await draw();
    expect(container.querySelector("nav")?.getAttribute("aria-label")).toBe("Workspaces");
    const labels = tabs().map((tab) => tab.querySelector(".ws-label")?.textContent);
    expect(labels).toEqual(["Plan", "People", "Places", "Media", "Sources", "Publish"]);
    expect(tabs().every((tab) => tab.querySelector(".ws-icon svg"))).toBe(true);
    expect(tabs()[4].title).toBe("Sources (Ctrl+5)");
    const active = container.querySelectorAll(".ws-tab.active");
    expect([...active].map((tab) => [tab.textContent, tab.getAttribute("aria-current")])).toEqual([["People", "page"]]);
    expect(container.querySelector(".ws-extra")).toBeNull();
    await user(() => byText(container, ".ws-tab", "Media").click());
    expect(onCommand).toHaveBeenCalledWith("view-media");
  });

  it("writes the shortcut with the key symbols on Apple platforms", async () => {
    const { tabs } = await draw({ platform: "mac" });
    expect(tabs()[0].title).toBe("Plan (⌘1)");
  });

  it.each([
    ["research", "Research Tasks"],
    ["migration", "Migration"],
  ])("marks %s after the tabs, with no tab active", async (workspace, label) => {
    const { container } = await draw({ workspace });
    const extra = container.querySelector(".ws-extra");
    expect([extra?.textContent, extra?.getAttribute("aria-current")]).toEqual([label, "page"]);
    expect(container.querySelector(".ws-tab.active")).toBeNull();
  });

  it.each([
    [smith, false, "Smith", "/trees/smith.kvr"],
    [smith, true, "Smith", "/trees/smith.kvr — privatized (File → Privatize File)"],
    [null, false, "No tree open", "No tree open — use Plan or File → Open"],
  ])("names the tree in the selector (%#)", async (tree, privatized, text, title) => {
    const { selector, onCommand } = await draw({ tree, privatized });
    expect(selector.textContent).toBe(`${text}⌄`);
    expect(selector.querySelector("strong") !== null).toBe(tree !== null);
    expect(selector.querySelector("[aria-hidden='true']")?.textContent).toBe("⌄");
    expect(selector.title).toBe(title);
    await user(() => selector.click());
    expect(onCommand).toHaveBeenCalledWith("view-plan");
  });
});
