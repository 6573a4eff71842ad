// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply } from "../../testing/fakeShell";
import { byText, changeValue, cleanUpPage, pressKey, renderUi, user } from "../../testing/render";

afterEach(cleanUpPage);

async function open() {
  const fake = installFakeShell();
  fake.answer("date_check", ({ text }) => ({ normalized: text }));
  fake.answer("place_check", () => ({}));
  fake.answer("place_suggestions", () => []);
  const { AddPersonDialog } = await import("./AddPersonDialog");
  const created = vi.fn();
  const changed = vi.fn();
  await renderUi(<AddPersonDialog role="unrelated" personDetail={null} onClose={() => {}} onChanged={changed} onCreated={created} />);
  const dialog = document.querySelector<HTMLElement>("dialog")!;
  const field = (label: string) => [...dialog.querySelectorAll("label")].find((each) => each.firstChild?.textContent === label)!.querySelector<HTMLInputElement>("input, select, textarea")!;
  return { fake, dialog, field, created, changed };
}

describe("adding an unrelated person", () => {
  it.each([
    ["  Anna   Maria Berg ", "Anna Maria", "Berg"],
    ["Cher", "Cher", ""],
  ])("splits %j into given names and surname", async (typed, given, surname) => {
    const { splitTypedName } = await import("./AddPersonDialog");
    expect(splitTypedName(typed)).toEqual({ given, surname });
  });

  it("creates the person with blank fields as null and selects them", async () => {
    const view = await open();
    expect(view.dialog.querySelector(".dialog-title")?.textContent).toBe("Add Person");
    await user(() => changeValue(view.field("Name (given surname)"), "  Anna Maria Berg "));
    await user(() => changeValue(view.field("Sex"), "Female"));
    await user(() => changeValue(view.field("Birth date"), " 1900 "));
    await user(() => changeValue(view.field("Research note"), "  Check the census "));
    await user(() => byText(view.dialog, ".dialog-footer button", "OK").click());
    const call = await reply(view.fake, "create_person", 42);
    expect(call.args).toEqual({ given: "Anna Maria", surname: "Berg", sex: "F", birthDate: "1900", birthPlace: null, deathDate: null, deathPlace: null, note: "Check the census" });
    expect(view.created).toHaveBeenCalledWith(42);
    expect(view.changed).toHaveBeenCalled();
  });

  it("asks for a name instead of creating no one", async () => {
    const view = await open();
    expect(byText<HTMLButtonElement>(view.dialog, ".dialog-footer button", "OK").disabled).toBe(true);
    await user(() => changeValue(view.field("Name (given surname)"), "   "));
    await user(() => pressKey(view.field("Name (given surname)"), "Enter"));
    expect(view.dialog.querySelector("[role=alert]")?.textContent).toContain("Enter a name.");
    expect(view.fake.calls).toEqual([]);
  });
});
