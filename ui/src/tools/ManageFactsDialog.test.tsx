// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, until, user } from "../testing/render";

afterEach(cleanUpPage);

const TYPES = [
  { tag: "OCCU", name: "Occupation", class: "person_attribute", sentence_format: "[person] worked as [value].", custom: false, usage: 3 },
  { tag: "_NATU", name: "Naturalised", class: "person_event", sentence_format: "", custom: true, usage: 0 },
  { tag: "_SEAL", name: "Sealing", class: "relationship_lds", sentence_format: null, custom: true, usage: 2 },
];

describe("Manage Facts", () => {
  it("lists, searches, explains why Delete is off and deletes an unused custom fact", async () => {
    const fake = installFakeShell();
    const done = vi.fn();
    const { ManageFactsDialog } = await import("./ManageFactsDialog");
    await renderUi(<ManageFactsDialog revision={1} onClose={() => {}} onDone={done} onPerson={() => {}} />);
    const dialog = document.querySelector<HTMLElement>("dialog")!;
    await reply(fake, "fact_type_usage", TYPES);
    const rows = () => [...dialog.querySelectorAll("tbody tr")].map((row) => row.textContent);
    expect(rows()).toEqual(["OccupationIndividual factBuilt-in3", "NaturalisedIndividual eventCustom0", "SealingShared LDSCustom2"]);
    const remove = byText<HTMLButtonElement>(dialog, ".dialog-footer button", "Delete");
    const choose = (name: string) => user(() => [...dialog.querySelectorAll<HTMLElement>("tbody tr")].find((row) => row.textContent?.startsWith(name))!.click());
    await choose("Occupation");
    expect([dialog.querySelector(".fact-type-preview")?.textContent, remove.disabled, remove.title]).toEqual(["Sentence: John Smith worked as farmer.", true, "Built-in facts cannot be deleted"]);
    await choose("Sealing");
    expect([dialog.querySelector(".fact-type-preview")?.textContent, remove.title]).toEqual(["No sentence format.", "Only unused facts can be deleted"]);
    await user(() => changeValue(dialog.querySelector<HTMLInputElement>("input[type=search]")!, "NATU"));
    expect(rows()).toEqual(["NaturalisedIndividual eventCustom0"]);
    await choose("Naturalised");
    expect(remove.disabled).toBe(false);
    await user(() => remove.click());
    expect((await reply(fake, "delete_fact_type", null)).args).toEqual({ tag: "_NATU" });
    expect(done.mock.calls).toEqual([["Deleted fact “Naturalised”."]]);
    await until(() => fake.calls.some((call) => call.command === "fact_type_usage"), "the list reloaded");
    await reply(fake, "fact_type_usage", TYPES.slice(0, 1));
    await user(() => byText(dialog, ".dialog-footer button", "New…").click());
    const editor = byText(document, "dialog .dialog-title", "New Custom Fact").closest("dialog")!;
    await user(() => changeValue(editor.querySelector<HTMLInputElement>("input")!, "Baptism at sea"));
    await user(() => byText(editor, ".dialog-footer button", "OK").click());
    await reply(fake, "save_fact_type", "_BAPT");
    expect(done.mock.calls.at(-1)).toEqual(["Saved fact “Baptism at sea”."]);
    await reply(fake, "fact_type_usage", [...TYPES.slice(0, 1), { tag: "_BAPT", name: "Baptism at sea", class: "person_event", sentence_format: "", custom: true, usage: 0 }]);
    expect(dialog.querySelector("tbody tr[aria-selected=true]")?.textContent).toBe("Baptism at seaIndividual eventCustom0");
  });
});
