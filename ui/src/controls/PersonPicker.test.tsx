// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { changeValue, cleanUpPage, pressKey, renderUi, user } from "../testing/render";
import { MATCH_LIMIT, matchPeople, PersonPicker, type PersonChoice } from "./PersonPicker";

afterEach(cleanUpPage);

const many: PersonChoice[] = Array.from({ length: 100_000 }, (_, at) => ({ id: at + 1, label: `Person${at + 1} Surname${at % 35} (1${at % 900})` }));
const few: PersonChoice[] = [
  { id: 7, label: "Anna Nowak (1850 - 1910)" },
  { id: 12, label: "Jan Nowak (1848)" },
  { id: 3, label: "Ewa Kowalska" },
];

describe("matchPeople", () => {
  it.each([
    ["", [null, 7, 12, 3], 0],
    ["nowak", [7, 12], 0],
    ["NOWAK  anna", [7], 0],
    ["1848", [12], 0],
    ["12", [12], 0],
    ["3", [3], 0],
    ["18", [7, 12], 0],
    ["zz", [], 0],
  ])("finds %j", (query, ids, more) => {
    const folded = few.map((person) => person.label.toLowerCase());
    const found = matchPeople(few, folded, query);
    expect([found.rows.map((row) => row?.id ?? null), found.more]).toEqual([ids, more]);
  });
});

describe("PersonPicker", () => {
  async function picker(people: readonly PersonChoice[], value: number | null) {
    const onChange = vi.fn();
    const rendered = await renderUi(<PersonPicker label="Primary person" people={people} value={value} onChange={onChange} />);
    const field = rendered.container.querySelector<HTMLInputElement>('[role="combobox"]')!;
    const options = () => [...rendered.container.querySelectorAll('[role="option"]')].map((option) => option.textContent);
    return { rendered, field, options, onChange };
  }

  it("shows the chosen person, puts no rows in the page while closed and chooses by keyboard", async () => {
    const { rendered, field, options, onChange } = await picker(few, 7);
    expect([field.getAttribute("aria-label"), field.value, field.getAttribute("aria-expanded"), options()]).toEqual(["Primary person", "Anna Nowak (1850 - 1910)", "false", []]);
    await user(() => field.focus());
    await user(() => changeValue(field, "nowak"));
    expect(options()).toEqual(["Anna Nowak (1850 - 1910)", "Jan Nowak (1848)"]);
    await user(() => pressKey(field, "ArrowDown"));
    await user(() => pressKey(field, "ArrowDown"));
    expect(field.getAttribute("aria-activedescendant")).toBe(rendered.container.querySelectorAll('[role="option"]')[1].id);
    await user(() => pressKey(field, "Enter"));
    expect(onChange).toHaveBeenCalledExactlyOnceWith(12);
    expect([field.getAttribute("aria-expanded"), options()]).toEqual(["false", []]);
  });

  it("puts at most the limit of a long list in the page and says how many more there are", async () => {
    const { rendered, field, options } = await picker(many, null);
    await user(() => field.click());
    await user(() => changeValue(field, "surname7 "));
    expect(options().length).toBe(MATCH_LIMIT);
    expect(rendered.container.querySelector(".hint")?.textContent).toBe("2,807 more: type more of the name to narrow the list.");
  });

  it("chooses by a click, offers Select a person… first, and Escape keeps the choice", async () => {
    const { field, options, onChange } = await picker(few, 3);
    await user(() => field.click());
    expect(options()).toEqual(["Select a person…", "Anna Nowak (1850 - 1910)", "Jan Nowak (1848)", "Ewa Kowalska"]);
    await user(() => changeValue(field, "jan"));
    await user(() => pressKey(field, "Escape"));
    expect([field.value, onChange.mock.calls]).toEqual(["Ewa Kowalska", []]);
    await user(() => field.click());
    await user(() => (document.querySelector('[data-person-id="12"]') as HTMLElement).click());
    await user(() => field.click());
    await user(() => (document.querySelector('[data-person-id=""]') as HTMLElement).click());
    expect(onChange.mock.calls).toEqual([[12], [null]]);
  });

  it("says when no one matches", async () => {
    const { rendered, field } = await picker(few, null);
    expect(field.placeholder).toBe("Select a person…");
    await user(() => field.click());
    await user(() => changeValue(field, "Zofia"));
    expect(rendered.container.querySelector(".hint")?.textContent).toBe("No person matches “Zofia”.");
  });

  it("says a given placeholder in the empty field and as the list's first entry", async () => {
    const rendered = await renderUi(<PersonPicker label="Story about" people={few} value={null} onChange={vi.fn()} placeholder="Choose a person…" />);
    const field = rendered.container.querySelector<HTMLInputElement>('[role="combobox"]')!;
    await user(() => field.click());
    expect([field.placeholder, rendered.container.querySelector('[role="option"]')?.textContent]).toEqual(["Choose a person…", "Choose a person…"]);
  });
});
