// @vitest-environment happy-dom
import { act, StrictMode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { PersonSummary, TreeInfo } from "../backend/records";
import { installFakeShell, pending, reply as answer, settle, type FakeShell } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, pressKey, renderUi, user } from "../testing/render";
import type { PeopleWorkspaceProps } from "./PeopleWorkspace";

afterEach(async () => {
  vi.useRealTimers();
  await cleanUpPage();
});

const SMITH: TreeInfo = { path: "/trees/smith.kvr", name: "Smith", tree_id: "a1" };
const JONES: TreeInfo = { path: "/trees/jones.kvr", name: "Jones", tree_id: "b2" };

function people(from: number, count: number, surname = "Smith"): PersonSummary[] {
  return Array.from({ length: count }, (_, index) => ({
    id: from + index,
    display_name: `${from + index} ${surname}`,
    birth: index === 0 ? "1 JAN 1900" : null,
    death: index === 0 ? "1970" : null,
  }));
}

async function reply(fake: FakeShell, value: unknown, failed = false) {
  const call = fake.calls.shift();
  if (call?.command !== "list_persons") throw new Error(`expected list_persons, got ${call?.command}`);
  await act(async () => {
    if (failed) call.reject(value as string);
    else call.resolve(value);
    await settle();
  });
  return call.args;
}

async function start(overrides: Partial<PeopleWorkspaceProps> = {}) {
  const fake = installFakeShell();
  // The home person, the settings and the fact types come at once, so the index's pages are
  // the calls held.
  fake.answer("home_person", () => 1);
  fake.answer("ui_setting_get", () => null);
  fake.answer("list_fact_types", () => []);
  const { PeopleWorkspace } = await import("./PeopleWorkspace");
  const props: PeopleWorkspaceProps = {
    tree: SMITH,
    revision: 1,
    subview: "person",
    takeChartKind: () => null,
    selectedPersonId: null,
    onSelect: vi.fn(),
    onAddUnrelated: vi.fn(),
    ...overrides,
  };
  const rendered = await renderUi(<PeopleWorkspace {...props} />);
  const list = () => rendered.container.querySelector<HTMLElement>("[role='listbox']");
  // In list order: the list hands rows' elements on as it scrolls, out of order in the page.
  const rows = () =>
    [...rendered.container.querySelectorAll<HTMLElement>("[role='option']")].sort((a, b) => Number(a.getAttribute("aria-posinset")) - Number(b.getAttribute("aria-posinset")));
  const rerender = (next: Partial<PeopleWorkspaceProps>) => rendered.rerender(<PeopleWorkspace {...props} {...next} />);
  return { fake, props, list, rows, rerender, container: rendered.container };
}

async function scrollTo(list: HTMLElement, top: number) {
  await user(() => {
    list.scrollTop = top;
    list.dispatchEvent(new Event("scroll"));
  });
  await act(settle);
}

describe("the People placeholder", () => {
  it("loads 500 people a page as the rows come into view, until a short page", async () => {
    const { fake, list, rows, props, rerender } = await start();
    expect(await reply(fake, people(1, 500))).toEqual({ query: "", limit: 500, offset: 0, sort: "family" });
    expect(rows()[0].textContent).toBe("Smith, 11900 – 1970");
    expect(fake.calls).toHaveLength(0);
    await scrollTo(list()!, 420 * 28);
    expect(await reply(fake, people(501, 20))).toEqual({ query: "", limit: 500, offset: 500, sort: "family" });
    await scrollTo(list()!, 510 * 28);
    expect(rows().at(-1)?.textContent).toBe("Smith, 520");
    expect(fake.calls).toHaveLength(0);
    // The people of a later page are chosen and marked by their own ids.
    await user(() => rows().at(-2)!.click());
    expect(props.onSelect).toHaveBeenCalledWith(519);
    await rerender({ selectedPersonId: 503 });
    expect(list()!.querySelector("[aria-selected='true']")?.getAttribute("aria-posinset")).toBe("503");
  });

  it("loads the pages down to a person chosen elsewhere, and to the last person with End", async () => {
    const { fake, list, rows, rerender } = await start();
    await reply(fake, people(1, 500));
    await rerender({ selectedPersonId: 1200 });
    expect(await reply(fake, people(501, 500))).toMatchObject({ offset: 500 });
    expect(await reply(fake, people(1001, 500))).toMatchObject({ offset: 1000 });
    expect(fake.calls).toHaveLength(0);
    const selected = () => list()!.querySelector("[aria-selected='true']")?.textContent;
    expect(selected()).toBe("Smith, 1200");
    list()!.focus();
    await user(() => pressKey(list()!, "End"));
    expect(await reply(fake, people(1501, 500))).toMatchObject({ offset: 1500 });
    expect(await reply(fake, people(2001, 10))).toMatchObject({ offset: 2000 });
    expect(rows().at(-1)?.textContent).toBe("Smith, 2010");
    expect(rows().at(-1)?.classList.contains("cursor")).toBe(true);
  });

  it("marks only the rows of the cursor and the selection once the keys have scrolled the list", async () => {
    const { fake, list, rows, rerender } = await start();
    await reply(fake, people(1, 500));
    await rerender({ selectedPersonId: 3 });
    list()!.focus();
    for (const key of ["PageDown", "PageDown", "PageDown", "ArrowDown"]) await user(() => pressKey(list()!, key));
    const marked = (name: string) => rows().filter((row) => row.classList.contains(name) || row.getAttribute(`aria-${name}`) === "true");
    const cursor = marked("cursor");
    expect([cursor.length, cursor[0]?.id, marked("selected")]).toEqual([1, list()!.getAttribute("aria-activedescendant"), []]);
    expect(rows().every((row) => row.querySelector(".people-row")?.getAttribute("title") === row.querySelector(".people-row-name")?.textContent)).toBe(true);
    await user(() => pressKey(list()!, "Home"));
    expect([marked("cursor").map((row) => row.textContent), marked("selected").map((row) => row.textContent)]).toEqual([["Smith, 11900 – 1970"], ["Smith, 3"]]);
  });

  it("loads a thousand more with “Show more people…”, page after page, until a short page", async () => {
    const { fake, container, rows } = await start();
    const more = () => [...container.querySelectorAll("button")].find((button) => button.textContent === "Show more people…");
    await reply(fake, people(1, 500));
    await user(() => more()!.click());
    expect(await reply(fake, people(501, 500))).toMatchObject({ offset: 500, limit: 500 });
    expect(await reply(fake, people(1001, 500))).toMatchObject({ offset: 1000 });
    expect(fake.calls).toHaveLength(0);
    await user(() => more()!.click());
    expect(await reply(fake, people(1501, 20))).toMatchObject({ offset: 1500 });
    expect([fake.calls.length, more(), rows().length > 0]).toEqual([0, undefined, true]);
  });

  it("counts the tree's people, and Find next and Find previous wrap at both ends", async () => {
    const { fake, container, props, rerender } = await start({ tree: { ...SMITH, stats: { persons: 1234 } } });
    await reply(fake, people(1, 3));
    expect(container.querySelector(".people-index-count")?.textContent).toBe("1,234 people");
    const press = (label: string) => user(() => container.querySelector<HTMLElement>(`button[aria-label='${label}']`)!.click());
    await press("Find next");
    expect(props.onSelect).toHaveBeenLastCalledWith(1);
    await rerender({ selectedPersonId: 3 });
    await press("Find next");
    expect(props.onSelect).toHaveBeenLastCalledWith(1);
    await rerender({ selectedPersonId: 1 });
    await press("Find previous");
    expect(props.onSelect).toHaveBeenLastCalledWith(3);
  });

  it("selects the person of the row chosen and marks the selected one", async () => {
    const { fake, rows, list, props, rerender } = await start({ selectedPersonId: 3 });
    await reply(fake, people(1, 10));
    expect(list()!.querySelector("[aria-selected='true']")?.textContent).toContain("Smith, 3");
    await user(() => rows()[5].click());
    expect(props.onSelect).toHaveBeenCalledWith(6);
    await rerender({ selectedPersonId: 6 });
    expect(list()!.querySelector("[aria-selected='true']")?.textContent).toBe("Smith, 6");
  });

  it("drops a page that arrives after another tree opened", async () => {
    const { fake, rows, rerender } = await start();
    const smithPage = fake.calls.shift()!;
    await rerender({ tree: JONES });
    await act(async () => {
      smithPage.resolve(people(1, 500));
      await settle();
    });
    expect(rows()).toHaveLength(0);
    await reply(fake, people(1, 2, "Jones"));
    expect(rows().map((row) => row.textContent)).toEqual(["Jones, 11900 – 1970", "Jones, 2"]);
  });

  it("keeps the rows in view while a new revision reloads from the first page", async () => {
    const { fake, rows, rerender } = await start();
    await reply(fake, people(1, 3));
    await rerender({ revision: 2 });
    expect(rows()).toHaveLength(3);
    expect(await reply(fake, people(1, 4))).toMatchObject({ offset: 0 });
    expect(rows()).toHaveLength(4);
  });

  it("shows a failure and an empty tree plainly", async () => {
    const failing = await start();
    await reply(failing.fake, "no tree is open", true);
    expect(failing.container.querySelector("[role='alert']")?.textContent).toBe("no tree is open");
    await cleanUpPage();
    const empty = await start();
    await reply(empty.fake, []);
    expect(empty.container.querySelector(".empty-state")?.textContent).toBe("This tree has no people yet.");
  });

  it("opens on the tree subview the chart kind handed once, also in strict mode, and no chart on the person subview", async () => {
    let pendingKind: string | null = "descendant";
    const takeChartKind = () => {
      const kind = pendingKind;
      pendingKind = null;
      return kind;
    };
    const { container, props, rerender } = await start({ subview: "tree", takeChartKind });
    const layout = (root: HTMLElement) => root.querySelector<HTMLSelectElement>("select[aria-label='Chart layout']")?.value ?? null;
    expect(layout(container)).toBe("descendants");
    await rerender({ subview: "person" });
    expect(layout(container)).toBeNull();
    await rerender({ subview: "tree" });
    expect(layout(container)).toBe("pedigree");
    pendingKind = "family";
    const { PeopleWorkspace } = await import("./PeopleWorkspace");
    const strict = await renderUi(
      <StrictMode>
        <PeopleWorkspace {...props} subview="tree" takeChartKind={takeChartKind} />
      </StrictMode>,
    );
    expect(layout(strict.container)).toBe("family");
  });
});

describe("the People index's search", () => {
  it("asks 140 ms after the last key, at once when emptied, and Enter takes the first of the list shown", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const { fake, container, props, rows } = await start();
    await reply(fake, people(1, 3));
    const field = container.querySelector<HTMLInputElement>("input[aria-label='Search people']")!;
    await user(() => changeValue(field, "Be"));
    await act(async () => vi.advanceTimersByTime(100));
    await user(() => changeValue(field, "Berg"));
    await act(async () => vi.advanceTimersByTime(139));
    expect(fake.calls).toHaveLength(0);
    // Before the search is sent, Enter takes the first of the rows in view.
    await user(() => pressKey(field, "Enter"));
    expect(props.onSelect).toHaveBeenLastCalledWith(1);
    await act(async () => vi.advanceTimersByTime(1));
    expect(await reply(fake, people(40, 2, "Berg"))).toEqual({ query: "Berg", limit: 500, offset: 0, sort: "family" });
    expect(rows().map((row) => row.textContent)).toEqual(["Berg, 401900 – 1970", "Berg, 41"]);
    await user(() => pressKey(field, "Enter"));
    expect(props.onSelect).toHaveBeenLastCalledWith(40);
    await user(() => changeValue(field, ""));
    expect(await reply(fake, people(1, 3))).toMatchObject({ query: "" });
  });

  it("finds in notes and facts through the whole-tree search, as one list", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const { fake, container, rows } = await start();
    await reply(fake, people(1, 500));
    const box = byText(container, "label", "Find in notes and facts too").querySelector("input")!;
    await user(() => box.click());
    // A blank query still lists everyone, a page at a time.
    expect(await reply(fake, people(1, 500))).toMatchObject({ query: "", offset: 0 });
    await user(() => changeValue(container.querySelector<HTMLInputElement>("input[aria-label='Search people']")!, "Frogmore"));
    await act(async () => vi.advanceTimersByTime(140));
    const call = fake.calls.shift();
    expect(call && { command: call.command, args: call.args }).toEqual({ command: "search", args: { query: "Frogmore", limit: 500 } });
    await act(async () => {
      call!.resolve({ people: people(70, 2, "Berg"), places: [], sources: [] });
      await settle();
    });
    expect(rows().map((row) => row.textContent)).toEqual(["Berg, 701900 – 1970", "Berg, 71"]);
    expect(container.querySelector(".people-show-more")).toBeNull();
    expect(fake.calls).toHaveLength(0);
  });

  it("names who matched nothing, and orders by given name when asked", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const { fake, container, rows } = await start();
    await reply(fake, people(1, 2));
    await user(() => changeValue(container.querySelector<HTMLSelectElement>("select[aria-label='Sort people']")!, "given"));
    expect(await reply(fake, people(1, 2))).toMatchObject({ sort: "given" });
    expect(rows()[1].textContent).toBe("2 Smith");
    await user(() => changeValue(container.querySelector<HTMLInputElement>("input[aria-label='Search people']")!, "Zed"));
    await act(async () => vi.advanceTimersByTime(140));
    await reply(fake, []);
    expect(container.querySelector(".empty-state")?.textContent).toBe("No one matches “Zed”.");
  });
});

const ANNA = {
  id: 7,
  names: [{ id: 1, given: "Anna", surname: "Berg", preferred: true }],
  parents: [
    { person: { id: 5, display_name: "Maja Holm", sex: "Female" }, relationship_id: 21 },
    { person: { id: 3, display_name: "Carl Berg", sex: "Male" }, relationship_id: 20, preferred: true },
  ],
  spouses: [
    { person: { id: 8, display_name: "Olaf Lund", birth: "1890" }, relationship_id: 30 },
    { person: { id: 9, display_name: "Per Dahl" }, relationship_id: 31 },
  ],
  children: [
    { person: { id: 11, display_name: "Eva Lund" }, relationship_id: 30 },
    { person: { id: 12, display_name: "Ida Dahl" }, relationship_id: 31 },
    { person: { id: 13, display_name: "Ola Berg" }, relationship_id: 40 },
  ],
  facts: [],
};

describe("the family pane", () => {
  it("shows the parents, the shown spouse with their children, and adds a child who is then selected", async () => {
    const { fake, container, props, rerender } = await start({ selectedPersonId: 7, personDetail: ANNA });
    await reply(fake, people(1, 3));
    const pane = () => container.querySelector<HTMLElement>("section[aria-label='Family']")!;
    const names = (label: string) => [...pane().querySelectorAll(`ul[aria-label='${label}'] button`)].map((button) => button.textContent);
    expect([names("Parents"), names("Spouse"), names("Children")]).toEqual([["Carl Berg"], ["Olaf Lund"], ["Eva Lund", "Ola Berg"]]);
    await user(() => container.querySelector<HTMLElement>("button[aria-label='Add']")!.click());
    expect([...container.querySelectorAll("[role=menu] > *")].map((entry) => [entry.textContent, entry.getAttribute("aria-disabled")])).toEqual([
      ["Add Father…", "true"],
      ["Add Mother…", null],
      ["Add Spouse…", null],
      ["Add Child…", null],
      ["", null],
      ["Add Unrelated Person…", null],
    ]);
    await user(() => byText(container, "[role=menuitem]", "Add Unrelated Person…").click());
    expect(props.onAddUnrelated).toHaveBeenCalled();
    const couple = await answer(fake, "get_relationship", { relationship: { id: 30 }, facts: [{ id: 1, tag: "MARR", date_raw: "1921", place: "Oslo", preferred: true }], couple_status: "divorced" });
    expect(couple.args).toEqual({ id: 30 });
    expect(pane().querySelector(".family-marriage")?.textContent).toBe("1921, Oslo (Divorced)");
    const choice = pane().querySelector<HTMLSelectElement>("select[aria-label='Preferred parents']")!;
    expect([...choice.options].map((option) => [option.textContent, option.selected])).toEqual([
      ["Maja Holm and [No Spouse Entered]", false],
      ["Carl Berg and [No Spouse Entered]", true],
    ]);
    await user(() => changeValue(choice, "21"));
    expect(pending(fake, "update_child_link").args).toEqual({ childId: 7, relationshipId: 21, fatherNature: null, motherNature: null, childOrder: null, preferred: true });
    await user(() => changeValue(pane().querySelector<HTMLSelectElement>("select[aria-label='Shown spouse']")!, "31"));
    expect(names("Children")).toEqual(["Ida Dahl", "Ola Berg"]);
    await user(() => byText(pane(), "button", "Ola Berg").click());
    expect(props.onSelect).toHaveBeenLastCalledWith(13);

    await user(() => byText(pane(), "button", "Add Child…").click());
    const dialog = document.querySelector<HTMLElement>("dialog")!;
    await user(() => changeValue(dialog.querySelector<HTMLInputElement>("input[aria-label='Relative name']")!, "  Siri   Dahl "));
    await user(() => byText(dialog, "button", "OK").click());
    const call = pending(fake, "attach_relative");
    expect(call.args).toEqual({ request: { person_id: 7, role: "child", relationship_id: 31, first: { id: null, name: "Siri Dahl", sex: "U" }, second: null, nature: "birth", status: "" } });
    await act(async () => {
      call.resolve(14);
      await settle();
    });
    expect(props.onSelect).toHaveBeenLastCalledWith(14);
    expect(document.querySelector("dialog")).toBeNull();
    // Chosen again, the person shows the couple last chosen for them.
    await rerender({ selectedPersonId: 7, personDetail: { ...ANNA } });
    expect(names("Spouse")).toEqual(["Per Dahl"]);
  });

  it("opens Set Spouse Order… and shows the preferred spouse once the order is saved", async () => {
    // The window remembers the couple shown; the new order still decides what shows.
    const { fake, container, rerender } = await start({ selectedPersonId: 7, personDetail: ANNA, shownRelationship: { id: 30, personIds: [7, 8] } });
    await reply(fake, people(1, 3));
    const pane = () => container.querySelector<HTMLElement>("section[aria-label='Family']")!;
    const spouse = () => [...pane().querySelectorAll("ul[aria-label='Spouse'] button")].map((button) => button.textContent);
    expect(spouse()).toEqual(["Olaf Lund"]);
    await user(() => byText(pane(), "button", "Set Spouse Order…").click());
    const dialog = document.querySelector<HTMLElement>("dialog")!;
    expect(dialog.querySelector(".dialog-title")?.textContent).toBe("Set Spouse Order");
    const rows = [
      { relationship_id: 30, spouse_id: 8, name: "Olaf Lund" },
      { relationship_id: 31, spouse_id: 9, name: "Per Dahl" },
    ];
    expect((await answer(fake, "spouse_order", rows)).args).toEqual({ personId: 7 });
    await user(() => byText(dialog, "tr", "Per Dahl").click());
    await user(() => byText(dialog, "button", "Preferred Spouse").click());
    await user(() => byText(dialog, ".dialog-footer button", "OK").click());
    expect((await answer(fake, "set_spouse_order", 2)).args).toEqual({ personId: 7, relationshipIds: [31, 30] });
    expect(document.querySelector("dialog")).toBeNull();
    await rerender({ selectedPersonId: 7, personDetail: { ...ANNA, spouses: [ANNA.spouses[1], ANNA.spouses[0]] } });
    expect(spouse()).toEqual(["Per Dahl"]);
  });
});
