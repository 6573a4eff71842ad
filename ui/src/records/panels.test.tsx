// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, pending, reply } from "../testing/fakeShell";
import { byText, cleanUpPage, changeValue, renderUi, user } from "../testing/render";
import type { Fact, PersonRecord } from "./model";

afterEach(async () => {
  vi.useRealTimers();
  await cleanUpPage();
});

const OCCUPATION: Fact = { id: 12, owner: { kind: "person", id: 1 }, tag: "OCCU", name: "Occupation", description: "Smith", preferred: false, private: false };
const ANNA: PersonRecord = {
  id: 1,
  names: [{ given: "Anna", surname: "Berg", preferred: true }],
  facts: [{ id: 10, owner: { kind: "person", id: 1 }, tag: "BIRT", date_raw: "1900", preferred: true }, OCCUPATION],
  spouses: [],
  notes: [],
};

describe("the add-fact dialog", () => {
  const TYPES = [
    { tag: "NAME", name: "Name", class: "person" },
    { tag: "BIRT", name: "Birth", class: "person_event" },
    { tag: "OCCU", name: "Occupation", class: "person_fact" },
    { tag: "MARR", name: "Marriage", class: "shared_event" },
  ];

  async function open(coupleId: number | null) {
    const fake = installFakeShell();
    const { AddFactDialog } = await import("./AddFactDialog");
    const added = vi.fn();
    await renderUi(<AddFactDialog person={ANNA} coupleId={coupleId} onClose={() => {}} onAdded={added} />);
    await reply(fake, "list_fact_types", TYPES);
    const dialog = document.querySelector<HTMLElement>("dialog")!;
    return { fake, added, dialog, rows: () => [...dialog.querySelectorAll("tbody tr")].map((row) => row.textContent) };
  }

  it("lists the types but name and sex, finds by name, and adds a second fact of a tag as alternate", async () => {
    const view = await open(null);
    expect(view.rows()).toEqual(["BirthIndividual", "OccupationIndividual", "MarriageShared"]);
    await user(() => changeValue(view.dialog.querySelector("input[aria-label='Find fact type']")!, "occ"));
    expect(view.rows()).toEqual(["OccupationIndividual"]);
    await user(() => view.dialog.querySelector<HTMLElement>("tbody tr")!.click());
    await user(() => byText(view.dialog, "button", "OK").click());
    expect((await reply(view.fake, "add_fact", 30)).args).toEqual({
      input: { owner: { kind: "person", id: 1 }, tag: "OCCU", date_text: null, place: null, description: null, status: null, preferred: false, private: false },
    });
    expect(view.added).toHaveBeenCalledWith(30);
  });

  it("adds a shared fact to the couple, preferred, and refuses one without a spouse", async () => {
    const alone = await open(null);
    await user(() => byText(alone.dialog, "td", "Marriage").click());
    expect(alone.dialog.textContent).toContain("A shared fact belongs to a couple. Add a spouse first, then add this fact.");
    expect(byText<HTMLButtonElement>(alone.dialog, "button", "OK").disabled).toBe(true);
    await cleanUpPage();
    const married = await open(7);
    await user(() => void byText(married.dialog, "td", "Marriage").dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    expect(pending(married.fake, "add_fact").args).toMatchObject({ input: { owner: { kind: "relationship", id: 7 }, tag: "MARR", preferred: true } });
  });
});

describe("the facts panel", () => {
  it("marks an alternate fact and makes it private with the stored date kept", async () => {
    const fake = installFakeShell();
    const { FactsPanel } = await import("./FactsPanel");
    const changed = vi.fn();
    const rendered = await renderUi(
      <FactsPanel person={ANNA} selection={{ fact: 12 }} revision={1} onChanged={changed} onDeleted={() => {}} onSelectFact={() => {}} />,
    );
    const head = rendered.container.querySelector(".facts-panel-head")!;
    expect(head.querySelector("h3")?.textContent).toBe("Occupation");
    expect(head.querySelector(".fact-marker")?.textContent).toBe("alternate");
    await user(() => head.querySelector<HTMLButtonElement>("button[aria-label='Occupation options']")!.click());
    await user(() => byText(rendered.container, "[role=menuitemcheckbox],[role=menuitem]", "Private").click());
    expect(pending(fake, "update_fact").args).toEqual({
      id: 12,
      preserveDate: true,
      input: { owner: { kind: "person", id: 1 }, tag: "OCCU", date_text: null, place: null, description: "Smith", status: null, private: true },
    });
  });
});

describe("the classic facts panel", () => {
  it("names the person's years and, a while after the person changes, the relation to the home person", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    localStorage.setItem("kivora-preferences", JSON.stringify({ "general.interface": "classic" }));
    const fake = installFakeShell();
    const { FactsPanel } = await import("./FactsPanel");
    const panel = (person: PersonRecord) => (
      <FactsPanel person={person} selection="name" homePersonId={2} revision={1} onChanged={() => {}} onDeleted={() => {}} onSelectFact={() => {}} />
    );
    const rendered = await renderUi(panel(ANNA));
    const banner = () => rendered.container.querySelector(".facts-panel-banner")!.textContent;
    expect(banner()).toBe("Anna Berg1900 – ");
    await act(async () => vi.advanceTimersByTime(200));
    await rendered.rerender(panel({ ...ANNA, id: 3 }));
    await act(async () => vi.advanceTimersByTime(249));
    // The banner's portrait is asked for at once; the relation waits.
    expect(fake.calls.filter((call) => call.command !== "person_portraits")).toHaveLength(0);
    await act(async () => vi.advanceTimersByTime(1));
    expect(pending(fake, "tools_relationship").args).toEqual({ first: 2, second: 3 });
    fake.calls.splice(0);
    await rendered.rerender(panel({ ...ANNA, id: 4 }));
    await act(async () => vi.advanceTimersByTime(250));
    await reply(fake, "tools_relationship", { relationships: [{ term: "daughter" }] });
    await reply(fake, "get_person", { id: 2, names: [{ given: "Carl", surname: "Berg" }] });
    expect(rendered.container.querySelector(".facts-panel-relation")?.textContent).toBe("Daughter of Carl Berg");
  });
});

describe("the person's media", () => {
  it("offers the portrait only for pictures, and links a chosen file", async () => {
    const fake = installFakeShell();
    const { PersonAttachmentsPane } = await import("./PersonAttachmentsPane");
    const rendered = await renderUi(<PersonAttachmentsPane person={ANNA} revision={1} onChanged={() => {}} />);
    await reply(fake, "media_for", [
      { id: 1, file_name: "media/letter.PDF", exists: true, portrait: false },
      { id: 2, file_name: "media/face.JPG", exists: false, portrait: false },
      { id: 3, file_name: "media/old.png", exists: true, portrait: true },
    ]);
    await reply(fake, "list_web_links", []);
    await reply(fake, "list_tasks", [{ id: 1, text: "Done", complete: true }]);
    const tabs = () => [...rendered.container.querySelectorAll("[role=tab]")].map((tab) => tab.textContent);
    expect(tabs()).toEqual(["Notes", "Media (3)", "Web Links", "Tasks"]);
    await user(() => byText(rendered.container, "[role=tab]", "Media (3)").click());
    const rows = [...rendered.container.querySelectorAll("tbody tr")].map((row) => [...row.querySelectorAll("td")].map((cell) => cell.textContent));
    expect(rows).toEqual([
      ["media/letter.PDF", "Available", "", "Unlink"],
      ["media/face.JPG", "Missing or external", "Set as Portrait", "Unlink"],
      ["media/old.png", "Available", "✓ Portrait", "Unlink"],
    ]);
    await user(() => byText(rendered.container, "button", "New…").click());
    expect((await reply(fake, "choose_path", "/home/me/photo.png")).args).toEqual({ kind: "media", save: false });
    const path = rendered.container.querySelector<HTMLInputElement>("input[aria-label='Media file path']")!;
    expect(path.value).toBe("/home/me/photo.png");
    await user(() => byText(rendered.container, "button", "Link").click());
    expect((await reply(fake, "media_add", { id: 4, file_name: "media/x.png" })).args).toEqual({ sourcePath: "/home/me/photo.png", target: { kind: "person", id: 1 }, caption: null });
    expect(path.value).toBe("");
  });
});
