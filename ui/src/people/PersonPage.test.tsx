// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import type { PersonRecord } from "../records/model";
import { installFakeShell } from "../testing/fakeShell";
import { byText, cleanUpPage, renderUi, until, user } from "../testing/render";
import type { PersonCommands } from "./personMenus";

afterEach(cleanUpPage);

const fact = (id: number, tag: string, date: string, place = "") => ({ id, tag, owner: { kind: "person", id: 7 }, date_raw: date, place });
const WALLIS: PersonRecord = {
  id: 7,
  sex: "Female",
  names: [{ id: 1, given: "Wallis", surname: "Warfield", preferred: true }],
  facts: [fact(2, "BURI", "1986", "Frogmore, Windsor"), fact(1, "BIRT", "19 JUN 1896", ", Baltimore, Maryland"), { ...fact(3, "OCCU", ""), name: "Occupation" }],
  parents: [{ person: { id: 3, display_name: "Alice Montague", sex: "Female" }, relationship_id: 20, preferred: true }],
  spouses: [
    { person: { id: 8, display_name: "Edward Windsor" }, relationship_id: 30 },
    { person: { id: 9, display_name: "" }, relationship_id: 31 },
  ],
  children: [],
  notes: [],
};

async function open(person: PersonRecord = WALLIS, readOnly = false) {
  const fake = installFakeShell();
  fake.answer("target_citations", ({ target }) => ((target as { kind: string }).kind === "fact" ? [{ id: 40, master_source_id: 1, master_source_title: "Parish register", page_number: "p. 4" }] : []));
  fake.answer("media_for", () => []);
  fake.answer("list_web_links", () => [{ id: 5, url: "https://example.org/wallis", title: "" }]);
  fake.answer("list_tasks", () => [{ id: 6, text: "Find the 1900 census", complete: false }, { id: 7, text: "Done already", complete: true }]);
  fake.answer("historical_events_within", () => [{ id: 50, name: "Abdication", start_year: 1936 }]);
  const { PersonPage } = await import("./PersonPage");
  const commands: PersonCommands = { isHome: false, setHome: vi.fn(), bookmarked: true, toggleBookmark: vi.fn(), editPerson: vi.fn(), customizeView: vi.fn(), deletePerson: vi.fn() };
  const handlers = { onAdd: vi.fn(), onAddUnrelated: vi.fn(), onEdit: vi.fn(), onSelect: vi.fn(), onSpouseOrder: vi.fn(), onEditRelationship: vi.fn(), onCommand: vi.fn() };
  const couples = new Map([[30, [{ id: 4, tag: "MARR", owner: { kind: "relationship", id: 30 }, date_raw: "3 JUN 1937" }]]]);
  const rendered = await renderUi(
    <PersonPage person={person} revision={1} readOnly={readOnly} relation="Daughter of Alice Montague" commands={commands} couples={couples} coupleId={30} {...handlers} />,
  );
  const menu = async (label: string) => {
    const button = rendered.container.querySelector<HTMLElement>(`button[aria-label='${label}']`)!;
    await user(() => button.click());
    // A check box entry's mark is not part of its label.
    return [...button.closest(".popup-menu")!.querySelectorAll("[role=menu] > *")].map((entry) => [entry.textContent?.replace(/^✓/, ""), entry.getAttribute("aria-disabled") === "true"]);
  };
  const section = (title: string) => rendered.container.querySelector<HTMLElement>(`section[aria-label='${title}']`)!;
  return { fake, commands, handlers, menu, section, container: rendered.container };
}

describe("the person page", () => {
  it("heads the page with the vitals and the status, and lists the life in time order with the couples' facts", async () => {
    localStorage.setItem("kivora-timeline-history", "0");
    const page = await open();
    expect(page.container.querySelector("h2")?.textContent).toBe("Wallis Warfield");
    expect(page.container.querySelector(".person-profile-vitals")?.textContent).toBe("b. 19 Jun 1896, Baltimore · bur. 1986, Frogmore");
    expect(page.container.querySelector(".person-profile-status")?.textContent).toBe("Daughter of Alice Montague");
    const life = () => [...page.section("Life").querySelectorAll(".person-life-name")].map((name) => name.textContent);
    expect(life()).toEqual(["Birth", "Marriage", "Burial", "Occupation"]);
    await page.menu("More");
    await user(() => byText(page.container, "[role=menuitemcheckbox]", "Show historical events").click());
    await until(() => life().includes("Abdication"));
    expect(life()).toEqual(["Birth", "Abdication", "Marriage", "Burial", "Occupation"]);
    await until(() => page.section("Sources").querySelector("li"));
    expect(page.section("Sources").textContent).toBe("SourcesParish register, p. 4");
    expect([...page.section("Research").querySelectorAll("li")].map((item) => item.textContent)).toEqual(["Find the 1900 census", "https://example.org/wallis"]);
    expect([page.section("Notes"), page.section("Media")].map((each) => each.querySelector(".hint")?.textContent)).toEqual(["No notes yet.", "No media yet."]);
  });

  it("offers the relatives and the More entries the person allows, disabled where the file is read only", async () => {
    const page = await open();
    expect(await page.menu("Add relative")).toEqual([
      ["Add father…", false],
      ["Add mother…", true],
      ["Add spouse…", false],
      ["Add child…", false],
      ["Add unrelated person…", false],
    ]);
    await user(() => byText(page.container, "[role=menuitem]", "Add father…").click());
    expect(page.handlers.onAdd).toHaveBeenCalledWith("father");
    expect((await page.menu("More")).map(([label]) => label)).toEqual([
      "Bookmark",
      "Set as home person",
      "Edit person…",
      "Edit relationship with Edward Windsor…",
      "Set spouse order…",
      "Customize View…",
      "",
      "Show historical events",
      "Manage historical events…",
      "All research tasks…",
      "Print…",
      "",
      "Delete person…",
    ]);
    expect(byText(page.container, "[role=menuitemcheckbox]", "✓Bookmark").getAttribute("aria-checked")).toBe("true");
    await user(() => byText(page.container, "[role=menuitem]", "Manage historical events…").click());
    expect(page.handlers.onCommand).toHaveBeenCalledWith("historical-events");
    await user(() => byText(page.container, "button", "Edit").click());
    expect(page.handlers.onEdit).toHaveBeenCalled();

    await cleanUpPage();
    const orphan = await open({ ...WALLIS, parents: [], spouses: [] }, true);
    expect((await orphan.menu("Add relative")).map(([label, disabled]) => `${label}${disabled ? " (off)" : ""}`)).toEqual([
      "Add father… (off)",
      "Add mother… (off)",
      "Add parents… (off)",
      "Add spouse… (off)",
      "Add child… (off)",
      "Add unrelated person… (off)",
    ]);
    expect(orphan.container.querySelector(".person-profile-status")?.textContent).toBe("Daughter of Alice Montague · Privatized file: read only");
    const more = await orphan.menu("More");
    expect(more.filter(([, disabled]) => disabled).map(([label]) => label)).toEqual(["Edit person…", "Manage historical events…", "Delete person…"]);
  });
});
