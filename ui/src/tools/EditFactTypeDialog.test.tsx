// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import type { FactTypeRow } from "../records/factTypeEditor";
import { installFakeShell, reply } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, user } from "../testing/render";

afterEach(cleanUpPage);

async function open(factType: FactTypeRow | null) {
  const fake = installFakeShell();
  const saved = vi.fn();
  const { EditFactTypeDialog } = await import("./EditFactTypeDialog");
  await renderUi(<EditFactTypeDialog factType={factType} onClose={() => {}} onSaved={saved} />);
  const dialog = document.querySelector<HTMLElement>("dialog")!;
  const field = (label: string) => [...dialog.querySelectorAll("label")].find((each) => each.firstChild?.textContent === label)!.querySelector<HTMLInputElement | HTMLSelectElement>("input, select")!;
  const previews = () => [...dialog.querySelectorAll(".fact-type-preview")].map((line) => line.textContent);
  return { fake, dialog, field, previews, saved, ok: () => byText<HTMLButtonElement>(dialog, ".dialog-footer button", "OK") };
}

describe("the fact-type editor", () => {
  it("checks a new type's sentence as it is typed, previews it and saves the trimmed label", async () => {
    const view = await open(null);
    expect(view.dialog.querySelector(".dialog-title")?.textContent).toBe("New Custom Fact");
    expect(view.previews()).toEqual(["Preview: John Smith farmer on 12 March 1850 in Boston, Massachusetts.", "Without date or place: John Smith farmer."]);
    expect(view.ok().disabled).toBe(true);
    await user(() => changeValue(view.field("Fact label"), "  Naturalised "));
    await user(() => changeValue(view.field("Sentence"), "[person] was naturalised< on [date]>< in [court]>."));
    expect(view.dialog.querySelector("[role=alert]")?.textContent).toBe("Unknown value: [court]");
    expect(view.ok().disabled).toBe(true);
    await user(() => changeValue(view.field("Fact type"), "relationship_event"));
    await user(() => changeValue(view.field("Sentence"), "[person] were naturalised< on [date]>< in [place]>."));
    // In a shared type the couple stands for the person.
    expect(view.previews()).toEqual(["Preview: John Smith and Mary Jones were naturalised on 12 March 1850 in Boston, Massachusetts.", "Without date or place: John Smith and Mary Jones were naturalised."]);
    await user(() => view.ok().click());
    const call = await reply(view.fake, "save_fact_type", "_NATU");
    expect(call.args).toEqual({ tag: null, input: { name: "Naturalised", class: "relationship_event", sentence_format: "[person] were naturalised< on [date]>< in [place]>." } });
    expect(view.saved).toHaveBeenCalledWith({ tag: "_NATU", name: "Naturalised", class: "relationship_event" });
  });

  it("keeps a built-in type's label and class, and a type in use on its side", async () => {
    const view = await open({ tag: "OCCU", name: "Occupation", class: "person_attribute", sentence_format: "[person] worked as [value].", custom: false, usage: 1 });
    expect(view.dialog.querySelector(".dialog-title")?.textContent).toBe("Edit Fact — Occupation");
    expect([view.field("Fact label").disabled, view.field("Fact type").disabled, view.field("Sentence").disabled]).toEqual([true, true, false]);
    expect(view.dialog.querySelector(".hint")?.textContent).toBe("Used by 1 fact: it can switch between event and fact, but not between individual and shared.");
    expect([...view.dialog.querySelectorAll("option")].map((option) => option.disabled)).toEqual([false, false, true, true]);
    await user(() => changeValue(view.field("Sentence"), ""));
    expect(view.previews()).toEqual(["Preview: —", "Without date or place: —"]);
  });
});
