// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, pending, reply } from "../testing/fakeShell";
import { byText, cleanUpPage, changeValue, renderUi, until, user } from "../testing/render";
import type { PersonRecord } from "./model";

afterEach(cleanUpPage);

const ANNA: PersonRecord = {
  id: 1,
  sex: "Female",
  names: [{ id: 3, kind: "primary", given: "Anna", surname: "Berg", prefix: null, suffix: null, nickname: null, preferred: true }],
  facts: [],
  spouses: [],
};

async function open(person: PersonRecord = ANNA) {
  const fake = installFakeShell();
  const { IdentityForm } = await import("./IdentityForm");
  const saved = vi.fn();
  const view = await renderUi(<IdentityForm person={person} onSaved={saved} />);
  const form = document.querySelector<HTMLElement>("form[aria-label=Identity]")!;
  const field = (label: string) => form.querySelector<HTMLInputElement>(`input[aria-label='${label}']`)!;
  const button = (text: string) => byText<HTMLButtonElement>(form, "button", text);
  const unsaved = () => form.querySelector("[role=status]")?.textContent ?? null;
  return { fake, saved, view, form, field, button, unsaved, IdentityForm };
}

describe("the identity form", () => {
  it("saves changed names, an alternate and the sex together, keeping the name ids", async () => {
    const view = await open();
    expect(view.button("Save identity").disabled).toBe(true);
    expect(view.unsaved()).toBeNull();
    await user(() => changeValue(view.field("Primary name given"), "Anna Maria"));
    await user(() => view.button("Add alternate name").click());
    await user(() => changeValue(view.field("Alternate name 1 nickname"), "Mia"));
    await user(() => view.field("Alternate name 1 is the preferred display name").click());
    await user(() => changeValue(view.form.querySelector<HTMLSelectElement>("select[aria-label=Sex]")!, "Other"));
    expect(view.unsaved()).toBe("Unsaved changes");
    await user(() => view.button("Save identity").click());
    const call = await reply(view.fake, "save_person", null);
    expect(call.args).toEqual({
      id: 1,
      input: {
        names: [
          { id: 3, kind: "primary", given: "Anna Maria", surname: "Berg", prefix: null, suffix: null, nickname: null, preferred: false },
          { kind: "alternate", given: null, surname: null, prefix: null, suffix: null, nickname: "Mia", preferred: true },
        ],
        sex: "Other",
        private: false,
      },
    });
    expect(view.saved).toHaveBeenCalled();
    // What was saved counts as stored until the reload brings it.
    expect(view.unsaved()).toBeNull();
  });

  it("keeps one name preferred, refuses a form without any name, and discards back to the stored", async () => {
    const view = await open();
    await user(() => view.button("Add alternate name").click());
    await user(() => view.field("Alternate name 1 is the preferred display name").click());
    await user(() => byText(view.form, "button", "Remove alternate").click());
    expect(view.field("Primary name is the preferred display name").checked).toBe(true);
    await user(() => changeValue(view.field("Primary name given"), ""));
    await user(() => changeValue(view.field("Primary name surname"), ""));
    expect(view.button("Save identity").disabled).toBe(true);
    await user(() => view.button("Discard changes").click());
    expect(view.field("Primary name given").value).toBe("Anna");
    expect(view.unsaved()).toBeNull();
  });

  it("keeps what was typed with the failure, and follows a stored change only while nothing is edited", async () => {
    const view = await open();
    await user(() => changeValue(view.field("Primary name surname"), "Bergström"));
    await user(() => view.button("Save identity").click());
    await reply(view.fake, "save_person", "The person no longer exists.", true);
    expect(view.form.querySelector("[role=alert]")?.textContent).toContain("The person no longer exists.");
    expect(view.field("Primary name surname").value).toBe("Bergström");
    expect(view.saved).not.toHaveBeenCalled();
    // Renamed elsewhere while this form holds an edit: the edit stays.
    const renamed = { ...ANNA, names: [{ ...ANNA.names![0], given: "Annie" }] };
    await view.view.rerender(<view.IdentityForm person={renamed} onSaved={view.saved} />);
    expect(view.field("Primary name given").value).toBe("Anna");
    await user(() => view.button("Discard changes").click());
    expect(view.field("Primary name given").value).toBe("Annie");
  });
});

describe("the facts panel's name and sex", () => {
  it("edits them in the identity form, and opens it in Names and privacy from the options", async () => {
    installFakeShell();
    const { FactsPanel } = await import("./FactsPanel");
    const rendered = await renderUi(<FactsPanel person={ANNA} selection="sex" revision={1} onChanged={() => {}} onDeleted={() => {}} onSelectFact={() => {}} />);
    expect(rendered.container.querySelector<HTMLSelectElement>(".facts-panel select[aria-label=Sex]")?.value).toBe("Female");
    await user(() => rendered.container.querySelector<HTMLButtonElement>("button[aria-label='Sex options']")!.click());
    await user(() => byText(rendered.container, "[role=menuitem]", "Alternate Names and Privacy…").click());
    const dialog = document.querySelector<HTMLElement>("dialog")!;
    expect(dialog.querySelector(".dialog-title")?.textContent).toBe("Names and privacy");
    expect(dialog.querySelector<HTMLInputElement>("input[aria-label='Primary name given']")?.value).toBe("Anna");
  });
});

describe("the classic banner's portrait", () => {
  it("shows the first portrait's picture, turned as stored, and the silhouette without one", async () => {
    const fake = installFakeShell();
    const { PersonPortrait } = await import("./PersonPortrait");
    const view = await renderUi(<PersonPortrait personId={1} sex="Female" width={70} revision={0} />);
    expect(pending(fake, "person_portraits").args).toEqual({ personIds: [1], includePrivate: true });
    expect(document.querySelector("svg.silhouette.female")).not.toBeNull();
    await view.rerender(<PersonPortrait personId={1} sex="Female" width={70} revision={1} />);
    await reply(fake, "person_portraits", [{ person_id: 1, media_id: 9, file_name: "media/a.png", guid: "g", edits: '{"rotation":90,"left":0.0,"top":0.0,"right":0.0,"bottom":0.0}', private: false }]);
    expect((await reply(fake, "media_file", new ArrayBuffer(4))).args).toEqual({ id: 9 });
    const picture = await until(() => document.querySelector<HTMLImageElement>("img.person-portrait"), "the portrait");
    expect(picture.style.transform).toBe("rotate(90deg)");
    expect(picture.getAttribute("height")).toBe("81");
  });
});
