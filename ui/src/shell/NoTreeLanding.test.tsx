// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import type { RecentTree } from "../backend/records";
import { byText, cleanUpPage, renderUi, user } from "../testing/render";
import type { CommandTable } from "./commands/commandTable";
import { NoTreeLanding } from "./NoTreeLanding";

afterEach(cleanUpPage);

const IDS = ["new", "open", "migrate", "tree-browser", "restore"];

function table(disabled: (id: string) => boolean, ids = IDS): CommandTable {
  return new Map(ids.map((id) => [id, { run: vi.fn(), disabled: disabled(id) }]));
}

async function draw(commands: CommandTable, recentTrees: RecentTree[] = []) {
  const onCommand = vi.fn();
  const onOpenRecentTree = vi.fn();
  const { container } = await renderUi(
    <NoTreeLanding commands={commands} onCommand={onCommand} recentTrees={recentTrees} onOpenRecentTree={onOpenRecentTree} />,
  );
  const actions = [...container.querySelectorAll<HTMLButtonElement>(".modern-welcome-actions button")];
  const rows = [...container.querySelectorAll<HTMLButtonElement>(".modern-welcome-list .m-list-row")];
  return { container, actions, rows, onCommand, onOpenRecentTree };
}

describe("the landing page", () => {
  it("offers the five ways to a tree, the first as the primary, each running its command", async () => {
    const { container, actions, onCommand } = await draw(table(() => false));
    expect(container.querySelector(".m-page.modern-welcome .m-title")?.textContent).toBe("No family tree open");
    expect(actions.map((button) => button.textContent)).toEqual([
      "New tree…",
      "Open tree…",
      "Import GEDCOM or Family Tree Maker…",
      "Tree Browser…",
      "Restore backup…",
    ]);
    expect(actions.map((button) => button.className)).toEqual(["m-btn m-btn--primary", "m-btn", "m-btn", "m-btn", "m-btn"]);
    await user(() => byText(container, "button", "Tree Browser…").click());
    expect(onCommand).toHaveBeenCalledWith("tree-browser");
  });

  it.each([
    ["while the shell is busy", table(() => true), [true, true, true, true, true]],
    ["for a disabled or unknown command", table((id) => id === "open", ["new", "open", "restore"]), [false, true, true, true, false]],
  ])("disables its buttons %s", async (_case, commands, disabled) => {
    const { actions } = await draw(commands);
    expect(actions.map((button) => button.disabled)).toEqual(disabled);
  });

  it("lists the recent trees, a missing one marked and not clickable", async () => {
    const recent = [
      { path: "/trees/gone.kvr", name: "Gone", exists: false },
      { path: "/trees/unnamed.kvr", name: "", exists: true },
      { path: "/trees/smith.kvr", name: "Smith" } as RecentTree,
    ];
    const { container, rows, onOpenRecentTree } = await draw(table(() => false), recent);
    expect(container.querySelector("section[aria-label='Recent trees'] .m-heading")?.textContent).toBe("Recent trees");
    expect(rows.map((row) => [row.firstElementChild?.textContent, row.title, row.disabled])).toEqual([
      ["Gone", "/trees/gone.kvr", true],
      ["/trees/unnamed.kvr", "/trees/unnamed.kvr", false],
      ["Smith", "/trees/smith.kvr", false],
    ]);
    expect([...container.querySelectorAll(".m-badge.m-badge--warning")].map((badge) => badge.closest("button")?.title)).toEqual([
      "/trees/gone.kvr",
    ]);
    expect(rows[2].querySelector(".modern-welcome-path")?.textContent).toBe("/trees/smith.kvr");
    await user(() => rows[2].click());
    expect(onOpenRecentTree).toHaveBeenCalledWith("/trees/smith.kvr");
    expect(container.querySelector(".m-meta")).toBeNull();
  });

  it("says where recent trees will appear while there are none", async () => {
    const { container } = await draw(table(() => false));
    expect(container.querySelector(".m-meta")?.textContent).toBe("Trees you open will appear here.");
    expect(container.querySelector(".modern-welcome-list")).toBeNull();
  });
});
