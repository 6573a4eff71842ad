// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import type { EditFactTypeDialogProps } from "../../records/factTypeEditor";
import { installFakeShell, pending, reply } from "../../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, until, user } from "../../testing/render";

afterEach(cleanUpPage);

const TYPES = [
  { tag: "BIRT", name: "Birth", class: "person_event" },
  { tag: "NAME", name: "Name", class: "person_attribute" },
  { tag: "BURI", name: "Burial", class: "person_event" },
  { tag: "OCCU", name: "Occupation", class: "person_attribute" },
  { tag: "MARR", name: "Marriage", class: "relationship_event" },
  { tag: "DIV", name: "Divorce", class: "relationship_event" },
];

// The fact-type editor as the shell hands it, here one that saves a shared type at once.
function NewTypeEditor({ factType, onSaved }: EditFactTypeDialogProps) {
  return (
    <button type="button" onClick={() => onSaved({ tag: "_NATU", name: "Naturalised", class: "relationship_event" })}>
      Save {factType === null ? "a new type" : factType.name}
    </button>
  );
}

async function open(stored: string | null) {
  const fake = installFakeShell();
  fake.answer("list_fact_types", () => TYPES);
  const { CustomizeViewDialog } = await import("./CustomizeViewDialog");
  const { FactTypeEditorContext } = await import("../../records/factTypeEditor");
  const closed: string[] = [];
  await renderUi(
    <FactTypeEditorContext.Provider value={NewTypeEditor}>
      <CustomizeViewDialog revision={1} onClose={() => closed.push("closed")} />
    </FactTypeEditorContext.Provider>,
  );
  const dialog = document.querySelector<HTMLElement>("dialog")!;
  const ok = () => byText<HTMLButtonElement>(dialog, ".dialog-footer button", "OK");
  expect(ok().disabled).toBe(true);
  await reply(fake, "ui_setting_get", stored);
  const list = (label: string) => [...dialog.querySelectorAll("label")].find((each) => each.firstChild?.textContent === label)!.querySelector("select")!;
  const names = (label: string) => [...list(label).options].map((option) => option.textContent);
  return { fake, dialog, ok, list, names, closed };
}

describe("the Customize View dialog", () => {
  it("adds Burial to the individual facts and writes both lists", async () => {
    const view = await open(null);
    expect(view.names("Individual facts:")).toEqual(["Burial", "Occupation"]);
    expect(view.names("Selected individual facts:")).toEqual(["Birth", "Death"]);
    expect(view.names("Shared facts:")).toEqual(["Divorce"]);
    expect(view.names("Selected shared facts:")).toEqual(["Marriage"]);
    await user(() => changeValue(view.list("Individual facts:"), "BURI"));
    await user(() => view.dialog.querySelector<HTMLButtonElement>("button[aria-label='Add to the individual facts']")!.click());
    expect(view.names("Selected individual facts:")).toEqual(["Birth", "Death", "Burial"]);
    // The fixed facts cannot be removed.
    await user(() => changeValue(view.list("Selected individual facts:"), "DEAT"));
    expect(view.dialog.querySelector<HTMLButtonElement>("button[aria-label='Remove from the individual facts']")!.disabled).toBe(true);
    await user(() => view.dialog.querySelector<HTMLButtonElement>("button[aria-label='Move up']")!.click());
    await user(() => view.ok().click());
    expect(pending(view.fake, "ui_setting_set").args).toEqual({ name: "info_pane", value: '{"individual":["DEAT","BIRT","BURI"],"shared":["MARR"]}' });
  });

  it("shows Marriage stored among the individual facts only as shared, and deletes the setting at the default", async () => {
    const view = await open('{"individual":["MARR","BURI"],"shared":["MARR"]}');
    expect(view.names("Selected individual facts:")).toEqual(["Birth", "Death", "Burial"]);
    expect(view.names("Selected shared facts:")).toEqual(["Marriage"]);
    await user(() => changeValue(view.list("Selected individual facts:"), "BURI"));
    await user(() => view.dialog.querySelector<HTMLButtonElement>("button[aria-label='Remove from the individual facts']")!.click());
    await user(() => view.ok().click());
    expect((await reply(view.fake, "ui_setting_set", null)).args).toEqual({ name: "info_pane", value: null });
    expect(view.closed).toEqual(["closed"]);
  });

  it("adds a new custom fact to the list of its class and selects it", async () => {
    const view = await open(null);
    await user(() => byText(view.dialog, "button", "New Custom Fact...").click());
    await user(() => byText(view.dialog, "button", "Save a new type").click());
    expect(view.names("Selected shared facts:")).toEqual(["Marriage", "Naturalised"]);
    expect(view.list("Selected shared facts:").value).toBe("_NATU");
    await user(() => view.ok().click());
    expect(pending(view.fake, "ui_setting_set").args).toEqual({ name: "info_pane", value: '{"individual":["BIRT","DEAT"],"shared":["MARR","_NATU"]}' });
  });

  it("moves an entry past the shown entries around it", async () => {
    const { moveEntry } = await import("./customizeView");
    expect(moveEntry(["BIRT", "HIDDEN", "DEAT", "BURI"], ["BIRT", "DEAT", "BURI"], "DEAT", "up")).toEqual(["DEAT", "HIDDEN", "BIRT", "BURI"]);
    expect(moveEntry(["BIRT", "DEAT"], ["BIRT", "DEAT"], "DEAT", "down")).toEqual(["BIRT", "DEAT"]);
  });
});
