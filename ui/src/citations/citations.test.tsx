// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply, type FakeShell } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, until, user } from "../testing/render";
import type { CitationRow, MasterSource, SourceTemplate } from "./model";

afterEach(async () => {
  vi.useRealTimers();
  await cleanUpPage();
});

const SOURCE: MasterSource = { id: 3, title: "Parish register", author: "St Mary" };
const ROW: CitationRow = { id: 21, master_source_id: 3, page_number: "p. 4", certainty: 3, link_count: 1 };
const BIRTH = { kind: "fact", id: 10 };
const DEATH = { kind: "fact", id: 11 };

function backEnd(fake: FakeShell, treeId: () => string) {
  fake.answer("target_citations", (args) => ((args.target as { id: number }).id === BIRTH.id ? [ROW] : []));
  fake.answer("list_master_sources", () => [SOURCE]);
  fake.answer("list_repositories", () => []);
  fake.answer("copy_citation_data", () => ({ tree_id: "tree-a", data: { master_source_id: 3 } }));
  fake.answer("tree_info", () => ({ path: "/a.kvr", name: "a", tree_id: treeId() }));
}

async function twoPanels() {
  const fake = installFakeShell();
  let treeId = "tree-a";
  backEnd(fake, () => treeId);
  const { FactCitationsPanel } = await import("./FactCitationsPanel");
  const changed = vi.fn();
  await renderUi(
    <>
      <FactCitationsPanel target={BIRTH} label="Birth" subject="Anna Berg" revision={1} onChanged={changed} />
      <FactCitationsPanel target={DEATH} label="Death" subject="Anna Berg" revision={1} onChanged={changed} />
    </>,
  );
  const [birth, death] = await until(() => {
    const panels = [...document.querySelectorAll<HTMLElement>(".fact-citations")];
    return panels[0]?.querySelector(".citation-tile") && panels[1]?.querySelector(".fact-citations-empty") && panels;
  });
  const paste = (panel: HTMLElement) => byText<HTMLButtonElement>(panel, "button", "Paste");
  return { fake, birth, death, paste, changed, otherTree: () => (treeId = "tree-b") };
}

describe("the fact citations panel", () => {
  it("opens the Sources workspace on its record once it lists a citation", async () => {
    const fake = installFakeShell();
    backEnd(fake, () => "tree-a");
    const { FactCitationsPanel } = await import("./FactCitationsPanel");
    const opened = vi.fn();
    await renderUi(<FactCitationsPanel target={BIRTH} label="Birth" subject="Anna Berg" revision={1} onChanged={() => {}} onOpenInSources={opened} />);
    const view = await until(() => {
      const button = document.querySelector<HTMLButtonElement>("button[aria-label='View in Sources']");
      return button && !button.disabled && button;
    });
    await user(() => view.click());
    expect(opened).toHaveBeenCalledWith(BIRTH);
  });

  it("shows each citation's note and stars, and the empty text of a fact without any", async () => {
    const { birth, death } = await twoPanels();
    expect(birth.querySelector(".citation-tile-text")?.textContent).toBe("St Mary, Parish register, p. 4.");
    const stars = birth.querySelector(".citation-stars")!;
    expect([stars.getAttribute("aria-label"), stars.getAttribute("title"), stars.getAttribute("data-lit")]).toEqual([
      "Rating: Direct and primary evidence",
      "Rating: Direct and primary evidence",
      "4",
    ]);
    expect(death.textContent).toContain("No citations for this Death fact yet. Use New to cite the record that supports it.");
  });

  it("rates the selected citation through its link to the fact", async () => {
    const { fake, birth, changed } = await twoPanels();
    await user(() => birth.querySelector<HTMLElement>(".citation-tile")!.click());
    await user(() => byText(birth, "button", "Rate").click());
    await user(() => byText(birth, "button", "Questionable").click());
    expect((await reply(fake, "link_citation", null)).args).toEqual({ id: 21, target: BIRTH, certainty: 1 });
    expect(changed).toHaveBeenCalled();
  });

  it("pastes in another panel of the window what one copied, with its rating, and refuses another tree's", async () => {
    const { fake, birth, death, paste, otherTree } = await twoPanels();
    expect(paste(death).disabled).toBe(true);
    await user(() => birth.querySelector<HTMLElement>(".citation-tile")!.click());
    await user(() => byText(birth, "button", "Copy").click());
    await until(() => !paste(death).disabled && !paste(birth).disabled);
    await user(() => paste(death).click());
    expect((await reply(fake, "paste_citation", 30)).args).toEqual({ id: 21, target: DEATH, certainty: 3, expectedTreeId: "tree-a", data: { master_source_id: 3 } });

    otherTree();
    await user(() => paste(death).click());
    await until(() => death.querySelector("[role=alert]")?.textContent === "Copy a citation from the current tree first.");
    expect([paste(birth).disabled, paste(death).disabled]).toEqual([true, true]);
    expect(fake.calls.filter((call) => call.command === "paste_citation")).toEqual([]);
  });
});

const TEMPLATE: SourceTemplate = {
  id: "census",
  name: "Census",
  category: "Records",
  fields: [{ key: "household", label: "Household", field_type: "text", required: true, citation_specific: true }],
  bibliography_format: "{title}",
  full_format: "{title}, {household}, {page}",
};

async function editor(template: SourceTemplate | null) {
  const fake = installFakeShell();
  fake.answer("list_master_sources", () => [SOURCE]);
  fake.answer("list_repositories", () => []);
  fake.answer("list_source_templates", () => (template ? [template] : []));
  fake.answer("get_source_template", () => ({ template_id: template?.id ?? null, field_values: {}, conflicts: [], legacy: [] }));
  const { CitationEditor } = await import("./CitationEditor");
  const saved = vi.fn();
  await renderUi(<CitationEditor title="Add Source Citation for Birth of Anna" citation={null} sourceId={3} target={BIRTH} onClose={() => {}} onSaved={saved} />);
  const dialog = await until(() => document.querySelector<HTMLElement>("dialog.citation-editor"));
  const save = () => byText<HTMLButtonElement>(dialog, "button", "Save citation");
  return { fake, dialog, saved, save };
}

describe("the citation editor", () => {
  it("saves a guided citation with its guidance, and the target only for a new one", async () => {
    const { fake, dialog, saved, save } = await editor(null);
    expect(save().disabled).toBe(true);
    await user(() => changeValue(dialog.querySelector<HTMLSelectElement>("select[aria-label='What did you consult?']")!, "image"));
    await user(() => changeValue(dialog.querySelector<HTMLTextAreaElement>("textarea[aria-label='Which specific record or page?']")!, " entry 7 "));
    expect(dialog.querySelector(".citation-preview")?.textContent).toBe("St Mary, Parish register, entry 7; digital image.");
    await user(() => save().click());
    expect((await reply(fake, "save_citation", 44)).args).toEqual({
      id: null,
      input: { master_source_id: 3, page_number: "entry 7", comment: null, include_comment: false, target: BIRTH, certainty: null },
      templateId: null,
      fieldValues: {},
      extra: { guidance: { consulted: "image", website: "", accessed: "", original: "" }, web_address: null, include_web: true, reference_note: null },
    });
    expect(saved).toHaveBeenCalledWith(44);
  });

  it("keeps Save citation disabled while a required template field is blank, then renders the template", async () => {
    const { fake, dialog, save } = await editor(TEMPLATE);
    await user(() => changeValue(dialog.querySelector<HTMLSelectElement>("select[aria-label='What did you consult?']")!, "original"));
    await user(() => changeValue(dialog.querySelector<HTMLTextAreaElement>("textarea[aria-label='Which specific record or page?']")!, "p. 2"));
    expect(dialog.querySelector(".citation-preview")?.textContent).toBe("Complete template fields: Household. Shared fields are edited with Edit source.");
    expect(save().disabled).toBe(true);
    await user(() => changeValue(byText(dialog, "label", "Household *").querySelector("input")!, "12"));
    const format = await until(() => fake.calls.find((call) => call.command === "format_citation"));
    expect(format.args).toMatchObject({ templateId: "census", fieldValues: { household: "12", page: "p. 2", title: "Parish register" } });
    await reply(fake, "format_citation", { full: "Parish register, 12, p. 2", bibliography: "Parish register", short: "Register" });
    expect(dialog.querySelector(".citation-preview")?.textContent).toBe("Parish register, 12, p. 2.");
    expect(save().disabled).toBe(false);
  });
});

describe("the link existing citation dialog", () => {
  it("lists the first source's citations, the attached ones disabled, and links the chosen one unrated", async () => {
    const fake = installFakeShell();
    fake.answer("target_citations", () => [ROW]);
    fake.answer("list_master_sources", () => [SOURCE, { id: 4, title: "Census" }]);
    fake.answer("source_citations", (args) => (args.sourceId === 3 ? [ROW, { id: 22, master_source_id: 3, comment: "Burial" }, { id: 23, master_source_id: 3 }] : []));
    const { LinkExistingCitationDialog } = await import("./LinkExistingCitationDialog");
    const linked = vi.fn();
    await renderUi(<LinkExistingCitationDialog title="Find Source Citation for Birth of Anna" target={BIRTH} onClose={() => {}} onLinked={linked} />);
    const root = await until(() => document.querySelector<HTMLElement>("dialog.link-citation-dialog"));
    const rows = () => [...root.querySelectorAll<HTMLButtonElement>(".link-citation-citations button")].map((button) => [button.textContent, button.disabled]);
    await until(() => rows().length === 3 && rows()[0][1]);
    expect(rows()).toEqual([
      ["p. 4 — already attached", true],
      ["Burial", false],
      ["Source citation #23", false],
    ]);
    await user(() => changeValue(root.querySelector<HTMLInputElement>("input[aria-label='Find a source citation']")!, "bur"));
    expect(rows()).toEqual([["Burial", false]]);
    await user(() => void byText(root, "button", "Burial").dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    expect((await reply(fake, "link_citation", null)).args).toEqual({ id: 22, target: BIRTH, certainty: 0 });
    expect(linked).toHaveBeenCalledWith(22);
    await user(() => byText(root, "button", "Census").click());
    await until(() => root.textContent?.includes("No source citations for this source."));
  });
});
