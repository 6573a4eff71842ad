// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply, type FakeShell } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, until, user } from "../testing/render";
import type { SourceTemplate } from "../citations/model";

afterEach(async () => {
  vi.useRealTimers();
  await cleanUpPage();
});

const TEMPLATES: SourceTemplate[] = [
  { id: "census", name: "Census", category: "Records", fields: [], bibliography_format: "{title}" },
  { id: "book", name: "Book", category: "Published", fields: [], bibliography_format: "{title}" },
];

const dialog = (title: string) => until(() => [...document.querySelectorAll<HTMLElement>("dialog")].find((item) => item.querySelector("h2")?.textContent === title));
const submit = (root: HTMLElement) => user(() => byText(root, "button", "OK").click());

describe("saving a new record and then its note", () => {
  it.each([
    ["a source", "Add Source", "save_source_with_template", "Title", "master_source"],
    ["a repository", "Add Repository", "save_repository", "Name", "repository"],
  ])("keeps the id of %s when its note fails, so OK again edits it and retries the note", async (_case, title, command, label, kind) => {
    const fake = installFakeShell();
    fake.answer("list_source_templates", () => TEMPLATES);
    fake.answer("list_repositories", () => []);
    const { SourceEditorDialog } = await import("./SourceEditorDialog");
    const { RepositoryEditorDialog } = await import("./RepositoryEditorDialog");
    const saved = vi.fn();
    await renderUi(
      kind === "repository" ? (
        <RepositoryEditorDialog repository={null} onClose={() => {}} onSaved={saved} />
      ) : (
        <SourceEditorDialog source={null} onClose={() => {}} onSaved={saved} />
      ),
    );
    const root = await dialog(title);
    await user(() => changeValue(byText(root, "label", label).querySelector("input")!, " Register "));
    await user(() => changeValue(byText(root, "label", "Notes").querySelector("textarea")!, "Kept at the vicarage"));
    await submit(root);
    expect((await reply(fake, command, 41)).args).toMatchObject({ id: null });
    expect((await reply(fake, "set_record_note", "disk full", true)).args).toEqual({ kind, id: 41, text: "Kept at the vicarage", private: false });
    expect(root.textContent).toContain("disk full");
    expect(saved).not.toHaveBeenCalled();
    await submit(root);
    expect((await reply(fake, command, 41)).args).toMatchObject({ id: 41 });
    expect((await reply(fake, "set_record_note", 7)).args).toMatchObject({ id: 41 });
    expect(saved).toHaveBeenCalledWith(41);
  });
});

describe("the source editor", () => {
  async function existing(fake: FakeShell) {
    fake.answer("list_source_templates", () => TEMPLATES);
    fake.answer("list_repositories", () => []);
    fake.answer("get_source_template", () => ({ template_id: "census", field_values: {}, conflicts: ["Two templates were imported."], legacy: [] }));
    fake.answer("source_citations", () => [{ id: 1, master_source_id: 3 }, { id: 2, master_source_id: 3 }]);
    fake.answer("get_record_note", () => null);
    const { SourceEditorDialog } = await import("./SourceEditorDialog");
    await renderUi(<SourceEditorDialog source={{ id: 3, title: "Register" }} onClose={() => {}} onSaved={() => {}} />);
    return until(() => document.querySelector("dialog")?.textContent?.includes("Usage: 2 source citations.") && document.querySelector<HTMLElement>("dialog"));
  }

  it("lists the chosen template whatever the search, and a used source cannot be deleted", async () => {
    const root = await existing(installFakeShell());
    const options = () => [...root.querySelectorAll("select[aria-label='Source template'] option")].map((option) => option.textContent);
    expect(options()).toEqual(["None (free-form)", "Records · Census", "Published · Book"]);
    await user(() => changeValue(root.querySelector<HTMLInputElement>("input[aria-label='Find a template']")!, "nothing like it"));
    expect(options()).toEqual(["None (free-form)", "Records · Census"]);
    await user(() => changeValue(root.querySelector<HTMLInputElement>("input[aria-label='Find a template']")!, "PUBL"));
    expect(options()).toEqual(["None (free-form)", "Records · Census", "Published · Book"]);
    expect(root.textContent).toContain("Two templates were imported. Choose a template to resolve this warning.");
    const remove = byText<HTMLButtonElement>(root, "button", "Delete");
    expect([remove.disabled, remove.title]).toEqual([true, "Delete its source citations first"]);
  });

  it("offers earlier titles once typing pauses, without the one typed", async () => {
    const fake = installFakeShell();
    const root = await existing(fake);
    vi.useFakeTimers();
    await user(() => changeValue(byText(root, "label", "Title").querySelector("input")!, "Regis"));
    await user(() => changeValue(byText(root, "label", "Title").querySelector("input")!, "Register of"));
    await user(() => void vi.advanceTimersByTime(180));
    vi.useRealTimers();
    expect((await reply(fake, "fastfield_values", ["Register of", "Register of Deaths"])).args).toEqual({ field: "source_title", prefix: "Register of", tag: null, limit: 12 });
    expect(fake.calls.filter((call) => call.command === "fastfield_values")).toEqual([]);
    expect([...root.querySelectorAll(".source-title-suggestions button")].map((button) => button.textContent)).toEqual(["Register of Deaths"]);
  });
});

describe("the template dialog", () => {
  it("keeps a new template's id when its first save is refused", async () => {
    const fake = installFakeShell();
    const { SourceTemplateDialog } = await import("./SourceTemplateDialog");
    const saved = vi.fn();
    await renderUi(<SourceTemplateDialog template={null} onClose={() => {}} onSaved={saved} />);
    const root = await dialog("Create Source Template");
    await user(() => changeValue(byText(root, "label", "Name: *").querySelector("input")!, "Letter"));
    await user(() => byText(root, "button", "Add field").click());
    await user(() => changeValue(root.querySelector<HTMLInputElement>("input[aria-label='Key']")!, "writer"));
    await user(() => changeValue(root.querySelector<HTMLInputElement>("input[aria-label='Label']")!, "Writer"));
    await user(() => byText(root, "button", "Save Template").click());
    const first = (await reply(fake, "create_custom_template", "unknown placeholder {sender}", true)).args.template as SourceTemplate;
    expect(first).toMatchObject({ name: "Letter", category: "Custom", fields: [{ key: "writer", label: "Writer", field_type: "text", required: false, citation_specific: false }] });
    expect(first.id).toMatch(/^custom-[0-9a-f-]{36}$/);
    expect(root.textContent).toContain("unknown placeholder {sender}");
    await user(() => byText(root, "button", "Save Template").click());
    const second = await reply(fake, "create_custom_template", first.id);
    expect((second.args.template as SourceTemplate).id).toBe(first.id);
    expect(saved).toHaveBeenCalledWith(first.id);
  });
});

describe("the repository editor", () => {
  it("lists the sources kept there and cannot be deleted while they use it", async () => {
    const fake = installFakeShell();
    fake.answer("get_record_note", () => null);
    fake.answer("list_master_sources", () => [
      { id: 1, title: "Register", repository_id: 5 },
      { id: 2, title: "Census", repository_id: 5 },
      { id: 3, title: "Elsewhere", repository_id: 6 },
    ]);
    const { RepositoryEditorDialog } = await import("./RepositoryEditorDialog");
    await renderUi(<RepositoryEditorDialog repository={{ id: 5, name: "Archive" }} onClose={() => {}} onSaved={() => {}} />);
    const root = await dialog("Edit Repository");
    await until(() => root.querySelector(".repository-sources li"));
    expect(root.textContent).toContain("Used by 2 source(s). Repository edits apply to every source listed here.");
    expect([...root.querySelectorAll(".repository-sources li")].map((item) => item.textContent)).toEqual(["Register", "Census"]);
    expect(byText<HTMLButtonElement>(root, "button", "Delete").disabled).toBe(true);
  });
});

describe("a record's web links and tasks", () => {
  it.each([
    [0, 0, "Web links and tasks"],
    [1, 0, "Web links and tasks (1 web link)"],
    [2, 1, "Web links and tasks (2 web links, 1 open task)"],
    [0, 3, "Web links and tasks (3 open tasks)"],
  ])("%i links and %i open tasks read %s", async (links, tasks, caption) => {
    const { linksAndTasksCaption } = await import("./recordExtras");
    expect(linksAndTasksCaption(links, tasks)).toBe(caption);
  });
});
