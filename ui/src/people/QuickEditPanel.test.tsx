// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import type { TreeInfo } from "../backend/records";
import { installFakeShell } from "../testing/fakeShell";
import { byText, cleanUpPage, pressKey, renderUi, user } from "../testing/render";
import { ancestors } from "../testing/treeChartFixture";
import type { PeopleWorkspaceProps } from "./PeopleWorkspace";

const WIDE = window.innerWidth;
const setWindowWidth = (width: number) => Object.defineProperty(window, "innerWidth", { value: width, configurable: true });

afterEach(async () => {
  setWindowWidth(WIDE);
  localStorage.clear();
  await cleanUpPage();
});

const TREE: TreeInfo = { path: "/trees/berg.kvr", name: "Berg", tree_id: "c3", stats: { persons: 2 } };
const person = (id: number, given: string) => ({ id, names: [{ id, given, surname: "Berg", preferred: true }], facts: [{ id: 50 + id, owner: { kind: "person", id }, tag: "BIRT", date_raw: "1890", place: "Oslo", preferred: true }], spouses: [], parents: [], children: [] });

// The modern tree subview with everything it asks answered.
async function open(overrides: Partial<PeopleWorkspaceProps> = {}) {
  localStorage.setItem("kivora-preferences", JSON.stringify({ "general.interface": "modern" }));
  const fake = installFakeShell();
  fake.answer("list_persons", () => [{ id: 7, display_name: "Anna Berg" }]);
  fake.answer("ancestor_tree", () => ancestors(2));
  fake.answer("ui_setting_get", () => null);
  const { PeopleWorkspace } = await import("./PeopleWorkspace");
  const props: PeopleWorkspaceProps = { tree: TREE, revision: 1, subview: "tree", takeChartKind: () => null, selectedPersonId: 7, personDetail: person(7, "Anna"), onSelect: vi.fn(), onSubview: vi.fn(), onAddUnrelated: vi.fn(), ...overrides };
  const rendered = await renderUi(<PeopleWorkspace {...props} />);
  const { container } = rendered;
  const toggle = () => container.querySelector<HTMLButtonElement>(".people-drawer-toggle")!;
  return {
    props,
    container,
    rerender: (next: Partial<PeopleWorkspaceProps>) => rendered.rerender(<PeopleWorkspace {...props} {...next} />),
    toggle,
    drawerOpen: () => [toggle().getAttribute("aria-expanded"), container.querySelector<HTMLElement>(".people-drawer-list")!.hidden],
    button: (text: string) => byText<HTMLButtonElement>(container, "button", text),
  };
}

describe("the modern tree subview", () => {
  it("keeps the drawer's state in the window's storage, open unless closed", async () => {
    const first = await open();
    expect(first.drawerOpen()).toEqual(["true", false]);
    await user(() => first.toggle().click());
    expect([first.drawerOpen(), localStorage.getItem("kivora-modern-tree-drawer")]).toEqual([["false", true], "0"]);
    await cleanUpPage();
    localStorage.setItem("kivora-modern-tree-drawer", "0");
    const again = await open();
    expect(again.drawerOpen()).toEqual(["false", true]);
    await user(() => again.toggle().click());
    expect([again.drawerOpen(), localStorage.getItem("kivora-modern-tree-drawer")]).toEqual([["true", false], "1"]);
    // The list stays the same through the drawer closing and the subviews.
    const search = () => again.container.querySelector<HTMLInputElement>("input[aria-label='Search people']");
    const shown = search();
    await user(() => again.toggle().click());
    await user(() => again.toggle().click());
    await again.rerender({ subview: "person" });
    expect(again.container.querySelector(".people-drawer-toggle")).toBeNull();
    expect(search()).toBe(shown);
    await again.rerender({ subview: "tree" });
    expect(search()).toBe(shown);
  });

  it("in a narrow window starts with the drawer closed and closes it on a choice and on Escape", async () => {
    localStorage.setItem("kivora-modern-tree-drawer", "1");
    setWindowWidth(900);
    const view = await open();
    expect(view.drawerOpen()).toEqual(["false", true]);
    await user(() => view.toggle().click());
    expect(view.drawerOpen()).toEqual(["true", false]);
    await view.rerender({ selectedPersonId: 8, personDetail: person(8, "Eva") });
    expect(view.drawerOpen()).toEqual(["false", true]);
    await user(() => view.toggle().click());
    await user(() => pressKey(view.container.querySelector("input[aria-label='Search people']")!, "Escape"));
    expect(view.drawerOpen()).toEqual(["false", true]);
    // A wide window's drawer stays open through both.
    setWindowWidth(1400);
    window.dispatchEvent(new Event("resize"));
    await user(() => view.toggle().click());
    await view.rerender({ selectedPersonId: 7, personDetail: person(7, "Anna") });
    await user(() => pressKey(view.toggle(), "Escape"));
    expect(view.drawerOpen()).toEqual(["true", false]);
  });

  it("in a narrow window leaves Escape in a dialog to the dialog", async () => {
    setWindowWidth(900);
    const view = await open();
    await user(() => view.toggle().click());
    await user(() => view.button("Add").click());
    await user(() => byText(view.container, "[role=menuitem]", "Add Spouse…").click());
    const field = document.querySelector<HTMLInputElement>("dialog[open] input[aria-label='Relative name']")!;
    const escape = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    await user(() => void field.dispatchEvent(escape));
    expect(escape.defaultPrevented).toBe(false);
    expect(view.drawerOpen()).toEqual(["true", false]);
  });

  it("floats the person's card over the chart and opens and closes the quick editor", async () => {
    const view = await open();
    const card = () => view.container.querySelector(".tree-chart-card .quick-edit-card");
    expect(card()?.textContent).toBe("Anna Bergb. 1890, Oslo");
    expect(view.container.querySelector(".tree-chart-card")?.getAttribute("data-corner")).toBe("top-right");
    const editors = () => [view.container.querySelector(".people-person .person-editor-pane") !== null, view.container.querySelector(".people-person .family-pane") !== null];
    expect(editors()).toEqual([true, true]);
    await user(() => view.button("Close quick edit").click());
    expect(editors()).toEqual([false, false]);
    await user(() => byText<HTMLButtonElement>(card()!, "button", "Quick edit").click());
    expect(editors()).toEqual([true, true]);
    expect(card()?.querySelector("button")).toBeNull();
    await user(() => view.button("Open profile").click());
    expect(view.props.onSubview).toHaveBeenCalledWith("person");
    // The person subview opens on the page, not the facts.
    await view.rerender({ subview: "person" });
    expect(view.container.querySelector(".person-profile h2")?.textContent).toBe("Anna Berg");
  });

  it("offers the first person in an empty tree", async () => {
    const view = await open({ tree: { ...TREE, stats: { persons: 0 } }, selectedPersonId: null, personDetail: null });
    const stage = view.container.querySelector(".quick-edit-empty")!;
    expect(stage.textContent).toBe("This tree has no people yet.Add the first person");
    await user(() => view.button("Add the first person").click());
    expect(view.props.onAddUnrelated).toHaveBeenCalled();
  });
});
