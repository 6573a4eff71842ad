// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, pending, reply, type FakeShell } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, until, user } from "../testing/render";
import type { CitationRow, MasterSource } from "../citations/model";
import { PAGE_ROWS } from "./growingLimit";

afterEach(async () => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  await cleanUpPage();
});

// The field under a label: a text area's label reads its value too.
const fieldOf = <T extends Element>(root: HTMLElement, label: string, tag: string) =>
  [...root.querySelectorAll("label")].find((item) => item.querySelector(".field-label")?.textContent === label)!.querySelector<T>(tag)!;
const dialog = (title: string) => until(() => [...document.querySelectorAll<HTMLElement>("dialog")].find((item) => item.querySelector("h2")?.textContent === title));

describe("the user information", () => {
  async function open(fake: FakeShell) {
    const { UserInformationDialog } = await import("./UserInformationDialog");
    const done = vi.fn();
    await renderUi(<UserInformationDialog revision={0} onClose={() => {}} onDone={done} />);
    return { root: await dialog("User Information"), done };
  }
  const ok = (root: HTMLElement) => byText<HTMLButtonElement>(root, "button", "OK");

  it("keeps OK disabled after a failed read, so empty fields never overwrite the stored ones", async () => {
    const fake = installFakeShell();
    const { root } = await open(fake);
    await reply(fake, "ui_setting_get", "database is locked", true);
    expect(root.textContent).toContain("database is locked");
    expect(ok(root).disabled).toBe(true);
    await user(() => root.querySelector("form")!.requestSubmit());
    expect(fake.calls.map((call) => call.command)).not.toContain("ui_setting_set");
  });

  it("fills empty fields for an absent value and stores the four fields as JSON", async () => {
    const fake = installFakeShell();
    const { root, done } = await open(fake);
    expect((await reply(fake, "ui_setting_get", null)).args).toEqual({ name: "user.info" });
    expect([...root.querySelectorAll("input")].map((input) => input.value)).toEqual(["", "", "", ""]);
    await user(() => changeValue(byText(root, "label", "Name").querySelector("input")!, "Ann Lee"));
    await user(() => ok(root).click());
    const saved = await reply(fake, "ui_setting_set", null);
    expect(saved.args.name).toBe("user.info");
    expect(JSON.parse(saved.args.value as string)).toEqual({ name: "Ann Lee", address: "", phone: "", email: "" });
    expect(done).toHaveBeenCalledWith("Saved your user information.");
  });
});

const SOURCES: MasterSource[] = [
  { id: 1, title: "Parish register", repository_id: 9 },
  { id: 2, title: "Census" },
];
const CITATION: CitationRow = { id: 40, master_source_id: 1, page_number: "p. 4", comment: "entry", include_comment: true, link_count: 1, web_address: null };

function answerWorkspace(fake: FakeShell, rows: CitationRow[] = [CITATION]) {
  fake.answer("list_master_sources", () => SOURCES);
  fake.answer("list_repositories", () => [{ id: 9, name: "York Archive" }]);
  fake.answer("unlinked_citations", () => []);
  fake.answer("source_citations", (args) => (args.sourceId === 1 ? rows : []));
  fake.answer("citation_usage", () => [{ kind: "fact", id: 7, person_id: 3, person_name: "Ann Lee", fact_name: "Birth", fact_date: "1870", fact_place: "Leeds", certainty: 0 }]);
}

async function workspace() {
  const { SourcesWorkspace } = await import("./SourcesWorkspace");
  const { container } = await renderUi(
    <SourcesWorkspace initialSourceId={null} initialCitationId={null} revision={0} personDetail={null} selectedRecord={null} onChanged={() => {}} onPerson={() => {}} onCommand={() => {}} />,
  );
  await until(() => container.querySelector(".support-row"));
  return container;
}

describe("the Sources workspace", () => {
  it("shows what the first citation supports and rates it", async () => {
    const fake = installFakeShell();
    answerWorkspace(fake);
    const root = await workspace();
    expect(root.querySelector(".support-label")?.textContent).toBe("Birth: 1870 in Leeds");
    await user(() => changeValue(root.querySelector<HTMLSelectElement>(".support-row select")!, "1"));
    expect((await reply(fake, "link_citation", null)).args).toEqual({ id: 40, target: { kind: "fact", id: 7 }, certainty: 1 });
  });

  it.each([
    ["Citation detail", "input", " p. 5 ", { page_number: "p. 5", comment: "entry" }],
    ["Citation text", "textarea", "", { page_number: "p. 4", comment: null }],
  ])("saves %s when it is left changed, and nothing when left unchanged", async (label, tag, value, expected) => {
    const fake = installFakeShell();
    answerWorkspace(fake);
    const root = await workspace();
    const field = fieldOf<HTMLInputElement>(root, label, tag);
    await user(() => void field.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    expect(fake.calls.map((call) => call.command)).not.toContain("save_citation");
    await user(() => changeValue(field, value));
    await user(() => void field.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    const saved = pending(fake, "save_citation");
    expect(saved.args).toEqual({
      id: 40,
      input: { master_source_id: 1, include_comment: true, target: null, certainty: null, ...expected },
      templateId: null,
      fieldValues: {},
    });
  });

  it("draws a find's list in its keystroke and the new first source's citations and detail after it", async () => {
    const fake = installFakeShell();
    answerWorkspace(fake);
    const root = await workspace();
    const shown = () => [
      root.querySelector(".sources-list .source-row[aria-pressed='true']")?.textContent,
      root.querySelector(".citations-list-pane .pane-head h3")?.textContent,
      root.querySelectorAll(".support-row").length,
    ];
    // The keystroke as the window handles it, outside a test's act, which would run the later
    // render too.
    const flag = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    flag.IS_REACT_ACT_ENVIRONMENT = false;
    try {
      changeValue(root.querySelector<HTMLInputElement>("input[aria-label='Find sources']")!, "Census");
      expect(shown()).toEqual(["Census", "Parish register", 1]);
    } finally {
      flag.IS_REACT_ACT_ENVIRONMENT = true;
    }
    await until(() => root.textContent?.includes("No citations from this source yet."));
    expect(shown()).toEqual(["Census", "Census", 0]);
  });

  it("stores no wording when the generated note is typed into it", async () => {
    const fake = installFakeShell();
    answerWorkspace(fake, [{ ...CITATION, reference_note: "My wording." }]);
    const root = await workspace();
    const generated = root.querySelector(".citation-note-generated")!.textContent!;
    const field = fieldOf<HTMLTextAreaElement>(root, "Reference note wording", "textarea");
    await user(() => changeValue(field, `  ${generated} `));
    await user(() => void field.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    expect(pending(fake, "save_citation_extra").args).toEqual({ id: 40, extra: { guidance: null, web_address: null, include_web: false, reference_note: null } });
  });

  it("builds the next change on a saved value while the refreshed row is still on its way", async () => {
    const fake = installFakeShell();
    answerWorkspace(fake);
    const root = await workspace();
    const refreshes: ((rows: CitationRow[]) => void)[] = [];
    fake.answer("source_citations", () => new Promise((resolve) => refreshes.push(resolve)));
    const address = "https://records.example.org/p4";
    const web = fieldOf<HTMLInputElement>(root, "Web address", "input");
    await user(() => changeValue(web, address));
    await user(() => void web.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    await reply(fake, "save_citation_extra", null);
    expect(web.value).toBe(address);
    await user(() => root.querySelector<HTMLInputElement>("input[aria-label='Include web address in reference note']")!.click());
    expect((await reply(fake, "save_citation_extra", null)).args).toEqual({ id: 40, extra: { guidance: null, web_address: address, include_web: true, reference_note: null } });
    expect(root.querySelector(".citation-note-text")?.textContent).toContain(address);
    // A row asked for after the saves holds what the tree has now, which is shown.
    await user(() => refreshes.at(-1)!([{ ...CITATION, web_address: "https://records.example.org/p5" }]));
    expect(web.value).toBe("https://records.example.org/p5");
  });

  it("gives the citation a source made from its pane", async () => {
    const fake = installFakeShell();
    answerWorkspace(fake);
    fake.answer("list_source_templates", () => []);
    const root = await workspace();
    await user(() => byText(root.querySelector(".citation-pane")!, "button", "New source…").click());
    const editor = await dialog("Add Source");
    await user(() => changeValue(byText(editor, "label", "Title").querySelector("input")!, "Burial book"));
    await user(() => editor.querySelector("form")!.requestSubmit());
    await reply(fake, "save_source_with_template", 41);
    expect(pending(fake, "save_citation").args).toMatchObject({ id: 40, input: { master_source_id: 41, page_number: "p. 4" } });
  });

  it("asks before deleting a citation on one fact", async () => {
    const fake = installFakeShell();
    answerWorkspace(fake);
    const confirm = vi.fn(() => false);
    vi.stubGlobal("confirm", confirm);
    const root = await workspace();
    await user(() => byText(root, "button", "Delete").click());
    expect(confirm).toHaveBeenCalledWith("Delete this source citation? It is attached to 1 fact. You can undo this with Ctrl+Z.");
    expect(fake.calls.map((call) => call.command)).not.toContain("delete_citation");
  });
});

describe("the workspace's header, More menu and unlinked list", () => {
  it("shows the source's bibliography entry and holder, and the More menu's entries", async () => {
    const fake = installFakeShell();
    answerWorkspace(fake);
    fake.answer("source_bibliography", () => [
      { source_id: 2, text: "Census of 1881." },
      { source_id: 1, text: "York. Parish register." },
    ]);
    const print = vi.fn();
    vi.stubGlobal("print", print);
    const root = await workspace();
    await until(() => root.querySelector(".source-bibliography"));
    expect([...root.querySelectorAll(".source-header p")].map((line) => line.textContent)).toEqual(["York. Parish register.", "Held by York Archive."]);
    await user(() => byText(root, "button", "More").click());
    expect([...root.querySelectorAll("[role=menuitem]")].map((item) => item.textContent)).toEqual([
      "New Source…",
      "Edit Source and Template…",
      "Manage Sources…",
      "Manage Repositories…",
      "Print",
    ]);
    await user(() => byText(root, "[role=menuitem]", "Print").click());
    expect(print).toHaveBeenCalledOnce();
  });

  it("offers New citation for the unlinked citations, with no source chosen", async () => {
    const fake = installFakeShell();
    answerWorkspace(fake);
    const root = await workspace();
    await user(() => root.querySelector<HTMLButtonElement>(".unlinked-row")!.click());
    await until(() => root.textContent?.includes("Every citation is attached to a fact."));
    const add = byText<HTMLButtonElement>(root, "button", "New citation");
    expect(add.disabled).toBe(false);
    await user(() => add.click());
    const editor = await dialog("Add Source Citation");
    expect(editor.querySelector<HTMLSelectElement>("select[aria-label=Source]")?.value ?? "").toBe("");
  });
});

describe("the classic Sources workspace", () => {
  it("lists the citations in a grid and what the chosen one supports on its Links tab", async () => {
    localStorage.setItem("kivora-preferences", JSON.stringify({ "general.interface": "classic" }));
    const fake = installFakeShell();
    answerWorkspace(fake, [CITATION, { id: 41, master_source_id: 1, link_count: 0, media_count: 2 }]);
    fake.answer("unlinked_citations", () => [{ id: 42, master_source_id: 2, master_source_title: "Census", page_number: "f. 3", link_count: 0 }]);
    fake.answer("citation_usage", () => [
      { kind: "fact", id: 7, person_id: 3, person_name: "Ann Lee", person_sort_name: "Lee, Ann", fact_name: "Birth", fact_date: "1870", certainty: 2 },
      { kind: "relationship", id: 8, person_id: null },
    ]);
    const root = await workspace();
    const grid = () => [...root.querySelectorAll(".citations-grid tr")].map((row) => [...row.children].map((cell) => cell.textContent));
    expect(grid()).toEqual([
      ["Has media", "Source citations", "Links"],
      ["", "p. 4", "1"],
      ["✓", "Source citation #41", "0"],
    ]);
    const links = () => [...root.querySelectorAll(".citation-links-grid tbody tr")].map((row) => [...row.querySelectorAll("td")].slice(0, 2).map((cell) => cell.textContent));
    expect(links()).toEqual([
      ["Lee, Ann", "Birth: 1870"],
      ["(unassigned)", "Relationship"],
    ]);
    await user(() => changeValue(root.querySelector<HTMLSelectElement>(".citation-links-grid select")!, "1"));
    expect((await reply(fake, "link_citation", null)).args).toEqual({ id: 40, target: { kind: "fact", id: 7 }, certainty: 1 });

    await user(() => byText(root, "[role=tab]", "Citation").click());
    expect(root.querySelector(".citation-links-grid")).toBeNull();
    expect(fieldOf<HTMLInputElement>(root, "Citation detail", "input").value).toBe("p. 4");

    await user(() => root.querySelector<HTMLButtonElement>(".unlinked-row")!.click());
    await until(() => root.querySelector(".citations-grid tbody tr[data-id='42']"));
    expect(grid()).toEqual([
      ["Has media", "Source citations", "Source title", "Links"],
      ["", "f. 3", "Census", "0"],
    ]);
  });
});

describe("the long lists", () => {
  // Stands in for the page's watcher: the test says when the list's end comes into view.
  class EndWatcher {
    static all: EndWatcher[] = [];
    constructor(readonly seen: (entries: { isIntersecting: boolean }[]) => void) {
      EndWatcher.all.push(this);
    }
    observe() {}
    disconnect() {
      EndWatcher.all = EndWatcher.all.filter((watcher) => watcher !== this);
    }
  }

  it("draws a page of sources, one more as its end comes into view, and a page again for a new find", async () => {
    EndWatcher.all = [];
    vi.stubGlobal("IntersectionObserver", EndWatcher);
    const fake = installFakeShell();
    answerWorkspace(fake);
    const many: MasterSource[] = Array.from({ length: 700 }, (_, index) => ({ id: index + 1, title: `Register ${String(index + 1).padStart(3, "0")}` }));
    fake.answer("list_master_sources", () => many);
    const root = await workspace();
    const drawn = () => root.querySelectorAll(".sources-list .source-row").length;
    await until(() => drawn() > 0);
    expect(drawn()).toBe(PAGE_ROWS);
    await user(() => EndWatcher.all.forEach((watcher) => watcher.seen([{ isIntersecting: true }])));
    expect(drawn()).toBe(2 * PAGE_ROWS);
    const find = root.querySelector<HTMLInputElement>("input[aria-label='Find sources']")!;
    await user(() => changeValue(find, "Register"));
    expect(drawn()).toBe(PAGE_ROWS);
  });

  it("asks for the header's entries once the citations have come, and lists every source in the pane once reached", async () => {
    const fake = installFakeShell();
    fake.answer("list_master_sources", () => SOURCES);
    fake.answer("list_repositories", () => [{ id: 9, name: "York Archive" }]);
    fake.answer("unlinked_citations", () => []);
    fake.answer("citation_usage", () => []);
    const { SourcesWorkspace } = await import("./SourcesWorkspace");
    const { container } = await renderUi(
      <SourcesWorkspace initialSourceId={null} initialCitationId={null} revision={0} personDetail={null} selectedRecord={null} onChanged={() => {}} onPerson={() => {}} onCommand={() => {}} />,
    );
    await until(() => fake.calls.some((call) => call.command === "source_citations"));
    expect(fake.calls.map((call) => call.command)).not.toContain("source_bibliography");
    await reply(fake, "source_citations", [CITATION]);
    await reply(fake, "source_bibliography", [{ source_id: 1, text: "Parish register. York." }]);
    expect(container.querySelector(".source-bibliography")?.textContent).toBe("Parish register. York.");

    const select = fieldOf<HTMLSelectElement>(container, "Source", "select");
    expect([...select.options].map((option) => option.text)).toEqual(["Parish register"]);
    await user(() => select.focus());
    expect([...select.options].map((option) => option.text)).toEqual(["Parish register", "Census"]);
    expect(select.value).toBe("1");
  });

  it("draws the sources as far as the chosen one", async () => {
    const fake = installFakeShell();
    answerWorkspace(fake);
    fake.answer("list_master_sources", () => Array.from({ length: 700 }, (_, index) => ({ id: index + 1, title: `Register ${index + 1}` })));
    const { SourcesWorkspace } = await import("./SourcesWorkspace");
    const { container } = await renderUi(
      <SourcesWorkspace initialSourceId={697} initialCitationId={null} revision={0} personDetail={null} selectedRecord={null} onChanged={() => {}} onPerson={() => {}} onCommand={() => {}} />,
    );
    const chosen = await until(() => container.querySelector(".sources-list .source-row[aria-pressed=true]"));
    expect(chosen.textContent).toBe("Register 697");
    expect(container.querySelectorAll(".sources-list .source-row").length).toBe(697);
  });
});

describe("the repository usage", () => {
  it("lists each source kept at the repository with its citations' wording", async () => {
    const fake = installFakeShell();
    answerWorkspace(fake);
    const { ManageRepositoriesDialog } = await import("./ManagerDialogs");
    await renderUi(<ManageRepositoriesDialog revision={0} repositoryId={null} onClose={() => {}} onChanged={() => {}} />);
    const root = await dialog("Repositories");
    await until(() => root.querySelector(".record-manager-list li"));
    await user(() => byText(root, "button", "Usage…").click());
    const usage = await dialog("Repository Usage");
    await until(() => usage.querySelector(".usage-list li li"));
    expect(usage.querySelector(".usage-list > li > strong")?.textContent).toBe("Parish register");
    expect([...usage.querySelectorAll(".usage-list li li")].map((item) => item.textContent)).toEqual(["Parish register, York Archive, p. 4, entry."]);
  });
});

describe("the source manager", () => {
  it("refuses to delete a used source with only its message and offers Replace… for two", async () => {
    const fake = installFakeShell();
    answerWorkspace(fake);
    const confirm = vi.fn(() => true);
    vi.stubGlobal("confirm", confirm);
    const { ManageSourcesDialog } = await import("./ManagerDialogs");
    await renderUi(<ManageSourcesDialog revision={0} onClose={() => {}} onChanged={() => {}} onPerson={() => {}} />);
    const root = await dialog("Sources");
    await until(() => root.querySelector(".record-manager-list li"));
    expect([...root.querySelectorAll(".record-manager-list li")].map((item) => item.textContent)).toEqual(["Census", "Parish register"]);
    await user(() => changeValue(byText(root, "label", "Find:").querySelector("input")!, "reg"));
    await user(() => byText(root, "button", "Delete").click());
    await until(() => root.textContent?.includes("Parish register is used by 1 source citation."));
    expect(confirm).not.toHaveBeenCalled();
    expect(byText<HTMLButtonElement>(root, "button", "Replace…").disabled).toBe(false);
    await user(() => byText(root, "button", "Replace…").click());
    const replace = await dialog("Replace Source");
    await user(() => byText(replace, "button", "Replace").click());
    expect(pending(fake, "replace_source").args).toEqual({ id: 1, with: 2 });
  });
});
