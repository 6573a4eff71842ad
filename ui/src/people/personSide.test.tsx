// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { TreeInfo } from "../backend/records";
import type { PersonRecord } from "../records/model";
import { installFakeShell, pending, reply, settle, type FakeShell } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, pressKey, renderUi, until, user } from "../testing/render";
import type { PeopleWorkspaceProps } from "./PeopleWorkspace";

// Loaded after the fake shell is in place, as the workspace is.
const bookmarksUnread = async () => (await import("./personLists")).BOOKMARKS_UNREAD;

afterEach(async () => {
  vi.useRealTimers();
  await cleanUpPage();
});

const TREE: TreeInfo = { path: "/trees/berg.kvr", name: "Berg", tree_id: "c3" };
const person = (id: number, given: string, surname = "Berg") => ({ id, names: [{ id, given, surname, preferred: true }], facts: [], spouses: [], parents: [], children: [] });
const ANNA = person(7, "Anna");
const CARL = person(1, "Carl");

const FACT_TYPES = [
  { tag: "BURI", name: "Burial", class: "person_event" },
  { tag: "DIV", name: "Divorce", class: "couple_event" },
  { tag: "OCCU", name: "Occupation", class: "person_attribute" },
];

// The workspace with the index and the settings answered at once; what else it asks is held.
async function open(settings: Record<string, unknown> = {}, overrides: Partial<PeopleWorkspaceProps> = {}, look = "modern") {
  localStorage.setItem("kivora-preferences", JSON.stringify({ "general.interface": look }));
  const fake = installFakeShell();
  const written: unknown[] = [];
  fake.answer("list_persons", () => [{ id: 7, display_name: "Anna Berg" }]);
  fake.answer("list_fact_types", () => FACT_TYPES);
  fake.answer("ui_setting_get", ({ name }) => {
    const stored = settings[name as string];
    if (stored instanceof Error) throw stored.message;
    return stored ?? null;
  });
  fake.answer("ui_setting_set", (args) => written.push(args));
  const { PeopleWorkspace } = await import("./PeopleWorkspace");
  const props: PeopleWorkspaceProps = { tree: TREE, revision: 1, subview: "person", takeChartKind: () => null, selectedPersonId: 7, personDetail: ANNA, onSelect: vi.fn(), onDeleted: vi.fn(), ...overrides };
  const rendered = await renderUi(<PeopleWorkspace {...props} />);
  const rerender = (next: Partial<PeopleWorkspaceProps>) => rendered.rerender(<PeopleWorkspace {...props} {...next} />);
  const menu = async (label: string) => {
    await user(() => rendered.container.querySelector<HTMLElement>("button[aria-label='Options']")!.click());
    return byText(rendered.container, "[role=menuitem]", label);
  };
  return { fake, written, props, rerender, menu, container: rendered.container };
}

const relationShown = (container: HTMLElement) => container.querySelector(".person-relation")?.textContent ?? null;

async function answerRelation(fake: FakeShell, term: string) {
  const asked = pending(fake, "tools_relationship");
  await reply(fake, "get_person", CARL);
  await act(async () => {
    asked.resolve({ relationships: [{ term }, { term: "cousin" }] });
    await settle();
  });
  return asked.args;
}

describe("the home person and the relationship to them", () => {
  it("asks 250 ms after the selection, capitalises the first term, and leaves the home person without a line", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const view = await open();
    await reply(view.fake, "home_person", 1);
    await act(async () => vi.advanceTimersByTime(249));
    expect(view.fake.calls.map((call) => call.command)).not.toContain("tools_relationship");
    await act(async () => vi.advanceTimersByTime(1));
    expect(await answerRelation(view.fake, "daughter")).toEqual({ first: 1, second: 7 });
    expect(relationShown(view.container)).toBe("Daughter of Carl Berg");

    await user(async () => (await view.menu("Set As Home Person")).click());
    expect(view.written).toEqual([{ name: "home_person", value: "7" }]);
    await reply(view.fake, "home_person", 7);
    expect(relationShown(view.container)).toBeNull();
    expect((await view.menu("Set As Home Person")).getAttribute("aria-disabled")).toBe("true");
    await act(async () => vi.advanceTimersByTime(1000));
    expect(view.fake.calls.map((call) => call.command)).not.toContain("tools_relationship");
  });

  it("shows nothing when the calculator fails, and names an unnamed home person plainly", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const view = await open();
    view.fake.answer("get_person", () => ({ id: 1, names: [{ given: "", surname: "" }] }));
    await reply(view.fake, "home_person", 1);
    await act(async () => vi.advanceTimersByTime(250));
    await reply(view.fake, "tools_relationship", "no path", true);
    expect(relationShown(view.container)).toBeNull();
    await view.rerender({ selectedPersonId: 8, personDetail: person(8, "Eva") });
    await act(async () => vi.advanceTimersByTime(250));
    await reply(view.fake, "tools_relationship", { relationships: [{ term: "granddaughter" }] });
    expect(relationShown(view.container)).toBe("Granddaughter of the home person");
  });
});

describe("deleting a person", () => {
  it("asks first, forces the delete the store refused, then hands the person on", async () => {
    const view = await open();
    const asked: string[] = [];
    let answer = false;
    vi.stubGlobal("confirm", (text: string) => {
      asked.push(text);
      return answer;
    });
    const press = () => user(() => byText(view.container, "button", "Delete Person…").click());
    await press();
    expect(view.fake.calls.map((call) => call.command)).not.toContain("delete_person");
    answer = true;
    await press();
    expect(asked).toEqual(Array(2).fill("Delete Anna Berg? Linked facts, notes, citations, and media links are removed. Undo with Ctrl+Z."));
    expect((await reply(view.fake, "delete_person", "FOREIGN KEY constraint failed", true)).args).toEqual({ id: 7 });
    expect(view.props.onDeleted).not.toHaveBeenCalled();
    expect((await reply(view.fake, "force_delete_person", null)).args).toEqual({ id: 7 });
    expect(view.props.onDeleted).toHaveBeenCalledWith(7);
  });

  it("says why when the forced delete fails too, and hands nothing on", async () => {
    const view = await open();
    vi.stubGlobal("confirm", () => true);
    await user(() => byText(view.container, "button", "Delete Person…").click());
    await reply(view.fake, "delete_person", "refused", true);
    await reply(view.fake, "force_delete_person", "The person no longer exists in this tree", true);
    expect(view.container.querySelector("[role=alert]")?.textContent).toBe("The person no longer exists in this tree");
    expect(view.props.onDeleted).not.toHaveBeenCalled();
  });
});

describe("bookmarks and history", () => {
  const section = async (container: HTMLElement, label: string) => {
    await user(() => byText(container, ".people-index-sections button", label).click());
    return [...container.querySelectorAll(".people-entries button")].map((button) => button.textContent);
  };

  it("hides a bookmarked or visited person who has gone, keeps them stored, and writes null when emptied", async () => {
    const stored = JSON.stringify([{ id: 9, name: "Gone Berg" }, { id: 7, name: "Anna Berg" }]);
    const view = await open({ bookmarks: stored });
    await view.rerender({ selectedPersonId: 8, personDetail: person(8, "Eva") });
    // Asked again as each list changes; the newest question counts.
    const asked = view.fake.calls.filter((call) => call.command === "existing_persons");
    expect(asked.at(-1)?.args).toEqual({ ids: [7, 8, 9] });
    await act(async () => {
      asked.forEach((call) => call.resolve([7, 8]));
      await settle();
    });
    expect(await section(view.container, "Bookmarks")).toEqual(["Anna Berg"]);
    expect(await section(view.container, "History")).toEqual(["Eva Berg", "Anna Berg"]);

    await view.rerender({ selectedPersonId: 7, personDetail: ANNA });
    await user(async () => (await view.menu("Remove Bookmark")).click());
    // The hidden entry stays in the list written.
    expect(view.written).toEqual([{ name: "bookmarks", value: JSON.stringify([{ id: 9, name: "Gone Berg" }]) }]);
    await view.rerender({ selectedPersonId: 9, personDetail: person(9, "Gone") });
    await user(async () => (await view.menu("Remove Bookmark")).click());
    expect(view.written.at(-1)).toEqual({ name: "bookmarks", value: null });
    expect(await section(view.container, "Bookmarks")).toEqual([]);
    expect(view.container.querySelector(".empty-state")?.textContent).toBe("No bookmarks yet. Add one from a person’s More menu.");
  });

  it("writes nothing when the stored bookmarks could not be read", async () => {
    const view = await open({ bookmarks: new Error("database is locked") });
    await until(() => view.container.querySelector("[role=alert]"));
    await user(async () => (await view.menu("Add Bookmark")).click());
    expect(view.written).toEqual([]);
    expect(view.container.querySelector("[role=alert]")?.textContent).toBe(await bookmarksUnread());
  });
});

describe("the quick editor's events", () => {
  it("lists the customised types, birth and death first, and each couple's under its spouse", async () => {
    const wife: PersonRecord = {
      ...ANNA,
      facts: [
        { id: 1, tag: "BIRT", owner: { kind: "person", id: 7 }, date_raw: "1896", place: "Baltimore" },
        { id: 2, tag: "BURI", owner: { kind: "person", id: 7 }, place: "Frogmore" },
      ],
      spouses: [{ person: { id: 8, display_name: "Edward Windsor" }, relationship_id: 30 }],
    };
    const view = await open({ info_pane: '{"individual":["BURI","OCCU","MARR"],"shared":["DIV"]}' }, { personDetail: wife });
    const lines = (root: Element) => [...root.querySelectorAll(":scope > dl > div")].map((line) => [line.querySelector("dt")?.textContent, line.querySelector("dd")?.textContent]);
    // The family pane and the events each read the couple.
    const couples = view.fake.calls.filter((call) => call.command === "get_relationship");
    expect(couples.map((call) => call.args)).toEqual([{ id: 30 }, { id: 30 }]);
    await act(async () => {
      couples.forEach((call) => call.resolve({ facts: [{ id: 3, tag: "MARR", owner: { kind: "relationship", id: 30 }, date_raw: "1937" }] }));
      await settle();
    });
    const events = await until(() => view.container.querySelector("[aria-label=Events]"));
    await until(() => lines(events).length === 4);
    expect(lines(events)).toEqual([
      ["Birth", "1896, Baltimore"],
      ["Death", ""],
      ["Burial", "Frogmore"],
      ["Occupation", ""],
    ]);
    expect(lines(events.querySelector("section[aria-label='With Edward Windsor']")!)).toEqual([
      ["Marriage", "1937"],
      ["Divorce", ""],
    ]);
  });
});

describe("hover texts", () => {
  it("asks once per person and revision, on the first hover, and names the home country's places short", async () => {
    const view = await open({ "pref.places.homeCountry": '"Norway"' });
    await act(async () => (await import("../prefs/settingsStore")).loadTreePreferences());
    const row = await until(() => view.container.querySelector<HTMLElement>("[role=option] .people-row"));
    // Until the hover text comes, the row's title is its whole name, which the row may cut short.
    expect(row.title).toBe(row.querySelector(".people-row-name")?.textContent);
    expect(row.title).not.toBe("");
    const hover = (element: HTMLElement) =>
      user(() => {
        element.dispatchEvent(new MouseEvent("mouseover", { bubbles: true }));
      });
    await hover(row);
    await hover(row);
    const asked = () => view.fake.calls.filter((call) => call.command === "person_tooltip").map((call) => call.args);
    expect(asked()).toEqual([{ personId: 7 }]);
    await reply(view.fake, "person_tooltip", { name: "Anna Berg", birth_date: "1890", birth_place: "Oslo, Norway" });
    expect(row.title).toBe("Anna Berg B: 1890, Oslo");
    await view.rerender({ revision: 2 });
    await hover(await until(() => view.container.querySelector<HTMLElement>("[role=option] .people-row")));
    expect(asked()).toEqual([{ personId: 7 }]);
  });
});

describe("the person view", () => {
  it("keeps the page open from one person to the next, and Edit and Done move between it and the facts", async () => {
    const view = await open();
    const heading = () => view.container.querySelector(".person-profile h2")?.textContent ?? null;
    await user(() => byText(view.container, "[role=tab]", "Profile").click());
    expect(heading()).toBe("Anna Berg");
    await view.rerender({ selectedPersonId: null, personDetail: null });
    await view.rerender({ selectedPersonId: 8, personDetail: person(8, "Eva") });
    expect(heading()).toBe("Eva Berg");
    await user(() => byText(view.container, ".person-profile-tools button", "Edit").click());
    expect([heading(), view.container.querySelector(".person-editing")?.textContent]).toEqual([null, "EditingDone"]);
    expect(document.activeElement?.textContent).toBe("Done");
    await user(() => byText(view.container, ".person-editing button", "Done").click());
    expect(heading()).toBe("Eva Berg");
    await view.rerender({ subview: "tree" });
    expect([heading(), view.container.querySelector("[role=tab][aria-selected=true]")?.textContent]).toEqual([null, "Facts"]);
  });

  it("leaves editing on Escape, except where a field used the key to put back its text", async () => {
    const baker = { ...ANNA, facts: [{ id: 40, owner: { kind: "person", id: 7 }, tag: "OCCU", description: "Baker", preferred: true }] };
    const view = await open({}, { personDetail: baker });
    const heading = () => view.container.querySelector(".person-profile h2")?.textContent ?? null;
    await user(() => byText(view.container, "[role=tab]", "Profile").click());
    await user(() => byText(view.container, ".person-profile-tools button", "Edit").click());
    await user(() => [...view.container.querySelectorAll<HTMLElement>(".person-fact-entry")].find((entry) => entry.textContent === "OCCU")!.click());
    const field = await until(() => [...view.container.querySelectorAll<HTMLInputElement>(".person-facts input")].find((input) => input.value === "Baker"));
    await user(() => changeValue(field, "Miller"));
    await user(() => pressKey(field, "Escape"));
    expect([heading(), field.value]).toEqual([null, "Baker"]);
    await user(() => pressKey(byText(view.container, ".person-facts button", "Add fact"), "Escape"));
    expect(heading()).toBe("Anna Berg");
  });
});

describe("the classic index", () => {
  it("starts afresh when the subview changes", async () => {
    const view = await open({}, { subview: "tree" }, "classic");
    const field = () => view.container.querySelector<HTMLInputElement>("input[aria-label='Search people']")!;
    await user(() => changeValue(field(), "Berg"));
    await view.rerender({ subview: "person" });
    expect(field().value).toBe("");
  });
});

describe("the couple shown", () => {
  it("starts on the couple a link led to, and tells the window which couple is shown", async () => {
    const twice: PersonRecord = {
      ...ANNA,
      spouses: [
        { person: { id: 8, display_name: "Olaf Lund" }, relationship_id: 30 },
        { person: { id: 9, display_name: "Per Dahl" }, relationship_id: 31 },
      ],
    };
    const onCoupleShown = vi.fn();
    const view = await open({}, { personDetail: twice, shownRelationship: { id: 31, personIds: [7] }, onCoupleShown });
    const spouse = () => view.container.querySelector("ul[aria-label=Spouse] button")?.textContent;
    expect([spouse(), onCoupleShown.mock.lastCall]).toEqual(["Per Dahl", [31, 7]]);
    await user(() => changeValue(view.container.querySelector<HTMLSelectElement>("select[aria-label='Shown spouse']")!, "30"));
    expect([spouse(), onCoupleShown.mock.lastCall]).toEqual(["Olaf Lund", [30, 7]]);
    expect(byText(view.container, "button", "Set Spouse Order…").hasAttribute("disabled")).toBe(false);
    await view.rerender({ personDetail: { ...twice, spouses: twice.spouses!.slice(0, 1) } });
    expect(byText(view.container, "button", "Set Spouse Order…").hasAttribute("disabled")).toBe(true);
  });
});
