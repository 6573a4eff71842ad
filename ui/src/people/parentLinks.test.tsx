// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import type { PersonRecord } from "../records/model";
import { installFakeShell, reply } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, user } from "../testing/render";
import { childOrderEntry } from "./parentLinks";

afterEach(cleanUpPage);

const EVA: PersonRecord = {
  id: 7,
  names: [{ given: "Eva", surname: "Berg", preferred: true }],
  parents: [
    { person: { id: 3, display_name: "Carl Berg", birth: "1860" }, relationship_id: 20, nature: "birth", link_side: "father", preferred: true },
    { person: { id: 4, display_name: "Maja Holm" }, relationship_id: 20, nature: "adopted", link_side: "mother", preferred: true },
    { person: { id: 5, display_name: "Stina Dahl" }, relationship_id: 21, nature: "step", link_side: "mother" },
  ],
  spouses: [{ person: { id: 8, display_name: "Olaf Lund" }, relationship_id: 30 }],
  children: [
    { person: { id: 11, display_name: "Ida Lund" }, relationship_id: 30, nature: "birth", link_side: "mother", child_order: 1 },
    { person: { id: 12, display_name: "Ola Lund" }, relationship_id: 30, nature: "foster", link_side: "mother", child_order: 2 },
  ],
};

async function open(person: PersonRecord = EVA) {
  const fake = installFakeShell();
  const changed = vi.fn();
  const { ParentLinksPanel } = await import("./ParentLinksPanel");
  const { container } = await renderUi(<ParentLinksPanel person={person} revision={1} readOnly={false} onChanged={changed} />);
  const control = <T extends HTMLElement>(label: string) => container.querySelector<T>(`[aria-label='${label}']`)!;
  return { fake, container, control, changed };
}

describe("the child order typed on the relationships page", () => {
  it.each([
    ["", 2, null],
    ["0", 2, null],
    ["2.5", 2, null],
    ["-1", 2, null],
    [" 2 ", 2, null],
    [" 3 ", 2, 3],
    ["1", undefined, 1],
  ] as const)("%j over %j saves %j", (typed, stored, saved) => {
    expect(childOrderEntry(typed, stored)).toBe(saved);
  });
});

describe("the relationships page", () => {
  it("reverts an emptied or zero child order without a call, and saves a new one when left", async () => {
    const view = await open();
    await reply(view.fake, "parent_nature_ambiguities", []);
    const field = view.control<HTMLInputElement>("Child order of Ola Lund");
    expect(field.value).toBe("2");
    for (const typed of ["", "0"]) {
      await user(() => changeValue(field, typed));
      await user(() => void field.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
      expect(field.value).toBe("2");
    }
    expect(view.fake.calls.filter((call) => call.command === "update_child_link")).toEqual([]);
    await user(() => changeValue(field, "1"));
    await user(() => void field.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    const call = await reply(view.fake, "update_child_link", null);
    expect(call.args).toEqual({ childId: 12, relationshipId: 30, fatherNature: null, motherNature: null, childOrder: 1, preferred: null });
    expect(view.changed).toHaveBeenCalled();
  });

  it("changes each parent's side, the preferred set, a child's nature and removes links", async () => {
    const view = await open();
    await reply(view.fake, "parent_nature_ambiguities", [{ child_id: 7, relationship_id: 20, father_nature: "birth", mother_nature: "adopted" }]);
    expect(view.container.querySelector("[role=note] p")?.textContent).toMatch(/^Upgrade review — Carl Berg and Maja Holm: a parent type edited before version 0\.2/);
    expect([...view.container.querySelectorAll("h5")].map((heading) => heading.textContent)).toEqual(["Parent set #20: Carl Berg and Maja Holm", "Parent set #21: Stina Dahl", "Olaf Lund"]);
    const steps: [() => void, string, Record<string, unknown>][] = [
      [() => changeValue(view.control("Relationship to Maja Holm"), "birth"), "update_child_link", { childId: 7, relationshipId: 20, motherNature: "birth" }],
      [() => changeValue(view.control("Relationship to Carl Berg"), "step"), "update_child_link", { childId: 7, relationshipId: 20, fatherNature: "step" }],
      [() => changeValue(view.control("Preferred parents"), "21"), "update_child_link", { childId: 7, relationshipId: 21, preferred: true }],
      [() => changeValue(view.control("Relationship of Ida Lund"), "adopted"), "update_child_link", { childId: 11, relationshipId: 30, motherNature: "adopted" }],
      [() => byText(view.container, "button", "Mark as reviewed").click(), "mark_parent_nature_reviewed", { childId: 7, relationshipId: 20 }],
      [() => byText(view.container, ".parent-set:nth-of-type(2) button", "Remove parent set").click(), "remove_child_link", { childId: 7, relationshipId: 21 }],
      [() => byText(view.container, "tr:last-child button", "Remove child link").click(), "remove_child_link", { childId: 12, relationshipId: 30 }],
    ];
    for (const [act, command, args] of steps) {
      await user(act);
      expect((await reply(view.fake, command, null)).args).toMatchObject(args);
    }
  });

  it("says when there are no parents and no couples", async () => {
    const view = await open({ id: 9, names: [] });
    await reply(view.fake, "parent_nature_ambiguities", []);
    expect([...view.container.querySelectorAll(".hint")].map((hint) => hint.textContent)).toEqual(["No parents recorded.", "No spouse, partner, or children recorded."]);
  });
});
