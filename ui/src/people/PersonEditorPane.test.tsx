// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, pending, reply } from "../testing/fakeShell";
import { changeValue, cleanUpPage, pressKey, renderUi, user } from "../testing/render";

afterEach(cleanUpPage);

const ANNA = { id: 7, sex: "Female", names: [{ id: 1, given: "Anna", surname: "Berg", nickname: "Nan", preferred: true }], facts: [] };

async function open() {
  const fake = installFakeShell();
  const { PersonEditorPane } = await import("./PersonEditorPane");
  const changed = vi.fn();
  const rendered = await renderUi(<PersonEditorPane person={ANNA} onChanged={changed} />);
  const field = rendered.container.querySelector<HTMLInputElement>("input[aria-label='Person name']")!;
  const sex = rendered.container.querySelector<HTMLSelectElement>("select[aria-label='Person sex']")!;
  return { fake, field, sex, changed };
}

describe("the quick editor", () => {
  it("saves a typed name once on Enter, the slashes naming the surname", async () => {
    const view = await open();
    expect(view.field.value).toBe("Anna Berg");
    await user(() => changeValue(view.field, "Anna Maria /Berg/"));
    await user(() => pressKey(view.field, "Enter"));
    await user(() => {
      view.field.dispatchEvent(new FocusEvent("focusout", { bubbles: true }));
    });
    const call = await reply(view.fake, "save_person", null);
    expect(call.args).toEqual({
      id: 7,
      input: { names: [{ id: 1, given: "Anna Maria", surname: "Berg", prefix: null, suffix: null, nickname: "Nan", preferred: true }], sex: "Female", private: false },
    });
    expect(view.fake.calls.filter((each) => each.command === "save_person")).toHaveLength(0);
    expect(view.changed).toHaveBeenCalled();
  });

  it("puts the old name back on Escape or a blank line, sending nothing, and saves the sex as chosen", async () => {
    const view = await open();
    await user(() => changeValue(view.field, "Karin"));
    await user(() => pressKey(view.field, "Escape"));
    expect(view.field.value).toBe("Anna Berg");
    await user(() => changeValue(view.field, "  "));
    await user(() => {
      view.field.dispatchEvent(new FocusEvent("focusout", { bubbles: true }));
    });
    expect(view.field.value).toBe("Anna Berg");
    expect(view.fake.calls).toHaveLength(0);
    await user(() => changeValue(view.sex, "Other"));
    expect(pending(view.fake, "save_person").args).toMatchObject({ id: 7, input: { sex: "Other", names: [{ given: "Anna", surname: "Berg" }] } });
  });
});
