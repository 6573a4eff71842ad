// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, pending, reply, settle } from "../testing/fakeShell";
import { byText, cleanUpPage, changeValue, pressKey, renderUi, user } from "../testing/render";
import type { Fact, PersonRecord } from "./model";

afterEach(async () => {
  vi.useRealTimers();
  await cleanUpPage();
});

const BIRTH: Fact = { id: 10, owner: { kind: "person", id: 1 }, tag: "BIRT", date_raw: "1900", place: "Oslo", preferred: true };
const ANNA: PersonRecord = {
  id: 1,
  names: [{ given: "Anna", surname: "Berg", preferred: true }],
  facts: [BIRTH],
  parents: [{ relationship_id: 5, person: { id: 2, display_name: "Mary Berg", sex: "Female", birth: "1880" } }],
};

async function mount(fact: Fact | null = BIRTH, person: PersonRecord | null = ANNA) {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  localStorage.setItem("kivora-preferences", JSON.stringify({ "general.fastfields.place": false, "general.fastfields.description": false }));
  const fake = installFakeShell();
  const { FactFields } = await import("./FactFields");
  const changed = vi.fn();
  const rendered = await renderUi(<FactFields fact={fact} owner={{ kind: "person", id: 1 }} tag="BIRT" person={person} onChange={changed} />);
  const field = (name: string) => rendered.container.querySelector<HTMLInputElement>(`input[aria-label='Birth ${name}']`)!;
  const type = (name: string, text: string) => user(() => changeValue(field(name), text));
  const leave = async (name: string) => {
    await user(() => void field(name).dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    await act(async () => vi.advanceTimersByTime(150));
  };
  const rerender = (next: Fact) =>
    rendered.rerender(<FactFields fact={next} owner={{ kind: "person", id: 1 }} tag="BIRT" person={person} onChange={changed} />);
  return { fake, changed, field, type, leave, rerender, container: rendered.container };
}

describe("the fact fields", () => {
  it("saves a place edit with the stored date kept, and queues the next commit behind a slow save", async () => {
    const view = await mount();
    await view.type("place", "Bergen");
    await view.leave("place");
    await reply(view.fake, "place_check", { normalized: "Bergen, Norway", country_code: "NO", error: null });
    const first = pending(view.fake, "update_fact");
    expect(first.args).toEqual({
      id: 10,
      preserveDate: true,
      input: { owner: { kind: "person", id: 1 }, tag: "BIRT", date_text: "1900", place: "Bergen, Norway", description: null, status: null, preferred: true, private: false },
    });
    // Typing goes on while the save runs; the next commit waits for it.
    await view.type("description", "at home");
    expect(view.field("description").value).toBe("at home");
    await view.leave("description");
    expect(view.fake.calls.filter((call) => call.command === "update_fact")).toHaveLength(0);
    await act(async () => {
      first.resolve(null);
      await settle();
    });
    const second = await reply(view.fake, "update_fact", null);
    expect(second.args).toMatchObject({ preserveDate: true, input: { place: "Bergen, Norway", description: "at home" } });
    expect(view.changed).toHaveBeenCalledTimes(2);
  });

  it("asks before a birth before the mother's: Cancel restores the date, Save Anyway saves it", async () => {
    const view = await mount();
    for (const answer of ["Cancel", "Save Anyway"]) {
      await view.type("date", "1870");
      await view.leave("date");
      await reply(view.fake, "date_check", { normalized: "1870", error: null, notes: [] });
      const dialog = document.querySelector("dialog")!;
      expect(dialog.textContent).toContain("Anna Berg — Birth: 1870");
      expect(dialog.textContent).toContain("⚠ The birth date occurred before his/her mother (Mary Berg) was born.");
      await user(() => byText(dialog, "button", answer).click());
    }
    const saved = await reply(view.fake, "update_fact", null);
    expect(saved.args).toMatchObject({ preserveDate: false, input: { date_text: "1870" } });
    expect(view.fake.calls).toHaveLength(0);
    expect(document.querySelector("dialog")).toBeNull();
  });

  it("restores the saved text on Escape, keeps typed texts on a failed save, and adds a new fact once", async () => {
    const view = await mount(null, null);
    await view.type("description", "farmer");
    await user(() => pressKey(view.field("description"), "Escape"));
    expect(view.field("description").value).toBe("");
    await view.type("description", " farmer ");
    await view.leave("description");
    await reply(view.fake, "add_fact", "database is locked", true);
    expect(view.container.querySelector("[role=alert]")?.textContent).toBe("database is locked");
    expect(view.field("description").value).toBe("farmer");
    await view.leave("description");
    const added = await reply(view.fake, "add_fact", 44);
    expect(added.args).toMatchObject({ input: { tag: "BIRT", description: "farmer", preferred: false } });
    expect(view.changed).toHaveBeenCalledWith(44);
    // Saved: leaving again sends nothing, and a later edit goes to the new fact.
    await view.leave("description");
    expect(view.fake.calls).toHaveLength(0);
    await view.type("description", "smith");
    await view.leave("description");
    expect(pending(view.fake, "update_fact").args).toMatchObject({ id: 44 });
  });

  it("keeps the text of a field being typed in when a late check of another saves and the fact comes back", async () => {
    const view = await mount();
    await view.type("date", "1901");
    await view.leave("date");
    await user(() => void view.field("place").dispatchEvent(new FocusEvent("focusin", { bubbles: true })));
    await view.type("place", "Ber");
    await reply(view.fake, "date_check", { normalized: "1901", error: null, notes: [] });
    await reply(view.fake, "update_fact", null);
    await view.rerender({ ...BIRTH, date_raw: "1901" });
    expect(view.field("place").value).toBe("Ber");
    expect(view.field("date").value).toBe("1901");
  });

  it("saves a place edit with the stored date while the date field holds a text the check refused", async () => {
    const view = await mount();
    await view.type("date", "31 Feb 1900");
    await view.leave("date");
    await reply(view.fake, "date_check", { normalized: null, error: "not a valid calendar date", notes: [] });
    await view.type("place", "Bergen");
    await view.leave("place");
    await reply(view.fake, "place_check", { normalized: "Bergen", country_code: "NO", error: null });
    expect(pending(view.fake, "update_fact").args).toMatchObject({ preserveDate: true, input: { date_text: "1900", place: "Bergen" } });
    expect(view.field("date").value).toBe("31 Feb 1900");
  });
});
