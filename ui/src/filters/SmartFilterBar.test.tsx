// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import type { PersonSummary, SmartFilter } from "../backend/records";
import { EMPTY_FILTER, type IndexFilterState, type SmartFilterBarProps } from "../records/indexFilter";
import { installFakeShell, pending, reply } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, pressKey, renderUi, until, user } from "../testing/render";

afterEach(cleanUpPage);

const KINGS: SmartFilter = { id: 1, name: "Kings", color: "red", conditions: [{ kind: "descendants", personId: 3 }] };
const QUEENS: SmartFilter = { id: 2, name: "Queens", color: null, conditions: [{ kind: "all", include: true }] };
const UNSAVED: IndexFilterState = { conditions: [{ kind: "person", include: true, personId: 7 }], applied: true, smartId: null };
const PEOPLE: PersonSummary[] = [
  { id: 7, display_name: "Anne Stuart", birth: "1665" },
  { id: 8, display_name: "George Hanover" },
];

async function start(overrides: Partial<SmartFilterBarProps> = {}) {
  const fake = installFakeShell();
  const { SmartFilterBar } = await import("./SmartFilterBar");
  const props: SmartFilterBarProps = { state: EMPTY_FILTER, saved: [KINGS, QUEENS], shownCount: 12, revision: 1, onState: vi.fn(), onSavedChanged: vi.fn(), onError: vi.fn(), readOnly: false, ...overrides };
  const { container } = await renderUi(<SmartFilterBar {...props} />);
  const button = (text: string) => byText<HTMLButtonElement>(document.body, "button", text);
  const menu = async (entry: string) => {
    await user(() => container.querySelector<HTMLButtonElement>("[aria-label='Smart Filters']")!.click());
    await user(() => button(entry).click());
  };
  return { fake, props, button, menu };
}

const dialog = (title: string) => [...document.querySelectorAll("dialog")].find((element) => element.querySelector(".dialog-title")?.textContent === title);

describe("the smart filter bar", () => {
  it("asks before an unsaved filter is dropped, and keeps it when declined", async () => {
    const confirm = vi.fn(() => false);
    vi.stubGlobal("confirm", confirm);
    const { props, menu } = await start({ state: UNSAVED });
    await menu("No Filter");
    await menu("Kings");
    expect(confirm).toHaveBeenCalledTimes(2);
    expect(props.onState).not.toHaveBeenCalled();
    confirm.mockReturnValue(true);
    await menu("Kings");
    expect(props.onState).toHaveBeenCalledWith({ conditions: [], applied: true, smartId: 1 });
  });

  it("saves under a name taken in other capitals only after asking, replacing that filter", async () => {
    const confirm = vi.fn(() => true);
    vi.stubGlobal("confirm", confirm);
    const { fake, props, button } = await start({ state: UNSAVED });
    await user(() => button("Save As Smart Filter...").click());
    const save = dialog("Save Filter")!;
    expect(save.textContent).toContain("Individuals included in filter: 12");
    await user(() => changeValue(save.querySelector("input")!, "QUEENS"));
    await user(() => button("Save").click());
    expect(confirm).toHaveBeenCalledWith("A smart filter with the name QUEENS already exists. Do you want to overwrite it?");
    const call = pending(fake, "set_smart_filters");
    expect(call.args).toEqual({ filters: [KINGS, { ...QUEENS, conditions: UNSAVED.conditions }], label: "Edit 1 Filter(s)" });
    await user(async () => call.resolve([KINGS, { ...QUEENS, conditions: UNSAVED.conditions }]));
    await until(() => !dialog("Save Filter"));
    expect(props.onState).toHaveBeenCalledWith({ conditions: [], applied: true, smartId: 2 });
  });

  it("reports a failed save and changes nothing", async () => {
    const { fake, props, button } = await start({ state: UNSAVED });
    await user(() => button("Save As Smart Filter...").click());
    await user(() => button("Save").click());
    const call = await reply(fake, "set_smart_filters", "A smart filter needs a name.", true);
    expect(call.args).toMatchObject({ label: "Create Filter of Name Untitled" });
    expect([props.onError, props.onState, props.onSavedChanged].map((spy) => vi.mocked(spy).mock.calls)).toEqual([[["A smart filter needs a name."]], [], []]);
    expect(dialog("Save Filter")).toBeDefined();
  });

  it("labels the manage dialog's rename, and its duplicates by “ copy” and “ copy 2”", async () => {
    const { fake, button, menu } = await start();
    await menu("Manage Filters...");
    const manage = dialog("Manage Filters")!;
    await user(() => button("Duplicate").click());
    await user(() => byText(manage, "li button", "Kings").click());
    await user(() => button("Duplicate").click());
    expect([...manage.querySelectorAll("li")].map((item) => item.textContent)).toEqual(["Kings", "Queens", "Kings copy", "Kings copy 2"]);
    await user(() => byText(manage, "li button", "Kings copy").click());
    await user(() => button("Delete").click());
    await user(() => button("Delete").click());
    await user(() => byText(manage, "li button", "Queens").click());
    await user(() => changeValue(manage.querySelector<HTMLInputElement>(".filter-manage-detail input")!, "Consorts"));
    await user(() => button("OK").click());
    expect(pending(fake, "set_smart_filters").args).toEqual({ filters: [KINGS, { ...QUEENS, name: "Consorts" }], label: "Change Filter Name from Queens to Consorts" });
  });

  it("keeps the criteria dialog open with the message of a failed trial, adding nothing", async () => {
    const { fake, button, props } = await start();
    fake.answer("list_persons", () => PEOPLE);
    fake.answer("list_fact_types", () => []);
    await user(() => button("Filter…").click());
    await user(() => button("Filter In...").click());
    const criteria = dialog("Filter In")!;
    await user(() => changeValue(criteria.querySelector<HTMLInputElement>("input[aria-label='Value:']")!, "Stuart"));
    await user(() => byText(criteria, "button", "OK").click());
    const trial = await reply(fake, "evaluate_person_filter", "Unknown filter condition: x", true);
    expect(trial.args).toEqual({ conditions: [{ kind: "criteria", include: true, criterion: { subject: "name", field: null, condition: "contains", value: "Stuart", matchAll: true, alternate: false } }] });
    expect(dialog("Filter In")?.textContent).toContain("Unknown filter condition: x");
    expect(dialog("Filter Individuals")!.querySelectorAll("ol[aria-label='Filter conditions'] li")).toHaveLength(0);
    await user(() => byText(criteria, "button", "Cancel").click());
    await user(() => byText(dialog("Filter Individuals")!, "button", "Apply").click());
    expect(props.onState).toHaveBeenCalledWith({ conditions: [], applied: false, smartId: null });
  });

  it("includes the person chosen by keys, shows the evaluation, and applies the conditions", async () => {
    const { fake, button, props } = await start();
    fake.answer("list_persons", () => PEOPLE);
    await user(() => button("Filter…").click());
    const editor = dialog("Filter Individuals")!;
    const left = await until(() => editor.querySelector<HTMLElement>("[aria-label='Individuals in list']"));
    await until(() => left.querySelectorAll("[role='option']").length === 2);
    expect(left.textContent).toContain("Stuart, Anne1665");
    left.focus();
    await user(() => pressKey(left, "ArrowDown"));
    await user(() => pressKey(left, "ArrowDown"));
    await user(() => pressKey(left, "Enter"));
    await reply(fake, "evaluate_person_filter", { ids: [8], descriptions: ["Include George Hanover"] });
    expect(editor.querySelector("ol")?.textContent).toContain("Include George Hanover");
    expect(editor.querySelector("[aria-label='Individuals in filter']")?.textContent).toBe("Hanover, George");
    await user(() => byText(editor, "button", "Apply").click());
    expect(props.onState).toHaveBeenCalledWith({ conditions: [{ kind: "person", include: true, personId: 8 }], applied: true, smartId: null });
  });
});
