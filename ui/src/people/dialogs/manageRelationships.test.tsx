// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply } from "../../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, user } from "../../testing/render";

afterEach(cleanUpPage);

const couple = (id: number, person1: string, person2: string) => ({ key: { kind: "couple", relationship_id: id }, person1, person2, rel_type: "spouse", status: "ongoing" });
const COUPLES = [couple(1, "Albert", "Victoria"), couple(2, "Edward", "Alexandra"), couple(3, "George", "Mary")];

async function open() {
  const fake = installFakeShell();
  const changed = vi.fn();
  const { ManageRelationshipsDialog } = await import("./ManageRelationshipsDialog");
  const rendered = await renderUi(<ManageRelationshipsDialog revision={1} onClose={() => {}} onChanged={changed} />);
  const dialog = document.querySelector<HTMLElement>("dialog")!;
  const choice = (label: string) => [...dialog.querySelectorAll("label")].find((each) => each.firstChild?.textContent === label)!.querySelector("select")!;
  const check = (index: number) => user(() => dialog.querySelectorAll<HTMLInputElement>("tbody input[type=checkbox]")[index].click());
  const applyButton = () => byText<HTMLButtonElement>(dialog, "button", "Apply");
  const rows = () => [...dialog.querySelectorAll("tbody tr")].map((row) => row.textContent);
  return { fake, dialog, choice, check, applyButton, rows, changed, rerender: (revision: number) => rendered.rerender(<ManageRelationshipsDialog revision={revision} onClose={() => {}} onChanged={changed} />) };
}

describe("the Manage Relationships dialog", () => {
  it("changes only the status of the chosen couples, keeping their types", async () => {
    const view = await open();
    expect((await reply(view.fake, "manage_relationships_list", COUPLES)).args).toEqual({ group: "couple", relType: "spouse", status: null });
    expect(view.dialog.querySelector(".people-dialog-count")?.textContent).toContain("Relationship Instances 3:");
    expect(view.rows()[0]).toBe("AlbertVictoriaSpouseOngoing");
    await view.check(0);
    await view.check(2);
    expect(view.applyButton().disabled).toBe(true);
    await user(() => changeValue(view.choice("Status:"), "divorced"));
    await user(() => view.applyButton().click());
    const call = await reply(view.fake, "manage_relationships_apply", 2);
    expect(call.args).toEqual({ keys: [COUPLES[0].key, COUPLES[2].key], relType: null, status: "divorced" });
    expect(view.dialog.querySelector("[role=status]")?.textContent).toBe("Changed 2 relationships. Undo with Ctrl+Z.");
    expect(view.changed).toHaveBeenCalled();
  });

  it("keeps selected only what a reload still lists, and starts afresh on another filter", async () => {
    const view = await open();
    await reply(view.fake, "manage_relationships_list", COUPLES);
    await user(() => byText(view.dialog, "button", "Select All").click());
    await view.rerender(2);
    await reply(view.fake, "manage_relationships_list", [COUPLES[1]]);
    await user(() => changeValue(view.choice("Change selected relationships to this type:"), "partner"));
    await user(() => view.applyButton().click());
    expect((await reply(view.fake, "manage_relationships_apply", 0)).args).toEqual({ keys: [COUPLES[1].key], relType: "partner", status: null });
    expect(view.dialog.querySelector("[role=status]")?.textContent).toBe("The selected relationships already had that type and status.");

    await user(() => changeValue(view.choice("Show relationships:"), "parent_child:adopted"));
    const link = { key: { kind: "parent_child", relationship_id: 2, child_id: 9, side: "mother" }, person1: "Alexandra", person2: "Louise", rel_type: "adopted", status: null };
    expect((await reply(view.fake, "manage_relationships_list", [link])).args).toEqual({ group: "parent_child", relType: "adopted", status: null });
    expect([...view.dialog.querySelectorAll("thead th")].map((cell) => cell.textContent)).toEqual(["", "Parent", "Child", "Type"]);
    expect(view.rows()).toEqual(["AlexandraLouiseAdopted"]);
    expect(view.dialog.querySelector("[role=status]")).toBeNull();
    expect(view.choice("Change selected relationships to this type:").value).toBe("");
    expect(view.dialog.querySelector<HTMLInputElement>("tbody input")!.checked).toBe(false);
  });
});
