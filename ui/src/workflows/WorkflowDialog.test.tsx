// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply, settle } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, user } from "../testing/render";
import { mergeSentence } from "./MergeGedcomPanel";
import type { Workflow } from "./WorkflowDialog";

afterEach(cleanUpPage);

const tree = { path: "/trees/smith.kvr", name: "Smith" };
const none = () => {};

async function openDialog(workflow: Workflow, { preferences = {}, selected = null as number | null, shownTree = tree as typeof tree | null } = {}) {
  localStorage.setItem("kivora-preferences", JSON.stringify({ "general.interface": "modern", ...preferences }));
  const fake = installFakeShell();
  const { WorkflowDialog } = await import("./WorkflowDialog");
  const onClose = vi.fn();
  const onReviewDuplicates = vi.fn();
  const { container } = await renderUi(
    <WorkflowDialog workflow={workflow} selectedPersonId={selected} tree={shownTree} onClose={onClose} onReviewDuplicates={onReviewDuplicates} onOpened={none} onBackedUp={none} onFileAction={none} />,
  );
  const button = (label: string) => byText<HTMLButtonElement>(container, "button", label);
  const check = (label: string) => [...container.querySelectorAll("label")].find((l) => l.textContent?.trim() === label)!.querySelector("input")!;
  const field = (label: string) => [...container.querySelectorAll("label")].find((l) => l.textContent?.startsWith(label))!.querySelector("input, select") as HTMLInputElement;
  const count = () => container.querySelector("[aria-label='Export count']")?.textContent ?? null;
  return { fake, container, onClose, onReviewDuplicates, button, check, field, count };
}

describe("the workflow dialog", () => {
  it.each<[Workflow, string]>([
    ["export", "Export GEDCOM"],
    ["merge", "Merge GEDCOM"],
  ])("shows the %s workflow with its title and Close", async (workflow, title) => {
    const { container, button, onClose } = await openDialog(workflow);
    expect(container.querySelector("dialog .dialog-title")?.textContent).toBe(title);
    await user(() => button("Close").click());
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each<[Workflow, string, string]>([
    ["backup", "Backup tree", "Create backup"],
    ["restore", "Restore backup", "Inspect and verify backup"],
  ])("hosts the %s panel under its title", async (workflow, title, action) => {
    const { container, button } = await openDialog(workflow);
    expect(container.querySelector("dialog .dialog-title")?.textContent).toBe(title);
    expect(button(action)).toBeTruthy();
  });
});

const SUMMARY = { individuals: 12, families: 4, sources: 3, media: 0, notes: 2, errors: [] as string[] };

describe("merging a GEDCOM file", () => {
  it("leaves out a media count of 0 and names one otherwise", () => {
    expect(mergeSentence(SUMMARY)).toBe("Merged 12 people, 4 families, 3 sources and 2 notes.");
    expect(mergeSentence({ ...SUMMARY, media: 1200 })).toBe("Merged 12 people, 4 families, 3 sources, 1,200 media items and 2 notes.");
  });

  it("reminds of a backup, merges the trimmed path and lists the first 50 of 60 errors under their count", async () => {
    const { fake, container, button, field, onReviewDuplicates } = await openDialog("merge");
    await reply(fake, "backup_status", { last_success: null });
    expect(container.querySelector(".workflow-reminder")?.textContent).toContain("Never backed up.");
    expect(container.textContent).toContain("is added to Smith. Existing records are not changed.");
    expect(button("Merge").disabled).toBe(true);
    await user(() => button("Back Up Now").click());
    await reply(fake, "auto_backup_now", { time: 0, ok: true, kind: "auto", reason: "now", path: "/b/smith.kvrb", error: null, pruned: [] });
    expect(container.textContent).toContain("Backed up to /b/smith.kvrb");
    await user(() => changeValue(field("GEDCOM file"), " /in/more.ged "));
    await user(() => button("Merge").click());
    expect(container.textContent).toContain("Merging…");
    const errors = Array.from({ length: 60 }, (_, index) => `item ${index + 1} could not be read`);
    expect((await reply(fake, "merge_gedcom", { ...SUMMARY, errors })).args).toEqual({ path: "/in/more.ged" });
    expect(container.querySelector(".merge-result [role=status]")?.textContent).toBe("Merged 12 people, 4 families, 3 sources and 2 notes.");
    expect(container.querySelector(".merge-result summary")?.textContent).toBe("60 items could not be imported");
    const listed = [...container.querySelectorAll(".merge-result li")].map((item) => item.textContent);
    expect([listed.length, listed[0], listed.at(-1)]).toEqual([50, "item 1 could not be read", "item 50 could not be read"]);
    expect(container.querySelector(".workflow-reminder")).toBeNull();
    await user(() => button("Review possible duplicates…").click());
    expect(onReviewDuplicates).toHaveBeenCalledTimes(1);
  });

  it("shows no reminder while it is turned off, and keeps the path after a failure", async () => {
    const { fake, container, button, field } = await openDialog("merge", { preferences: { "warnings.backupReminder": false }, shownTree: { ...tree, name: "" } });
    expect(container.querySelector(".workflow-reminder")).toBeNull();
    expect(container.textContent).toContain("is added to the open tree.");
    await user(() => changeValue(field("GEDCOM file"), "/in/bad.ged"));
    await user(() => button("Merge").click());
    await reply(fake, "merge_gedcom", "parse error: line 3", true);
    expect(container.querySelector("[role=alert]")?.textContent).toBe("parse error: line 3");
    expect(field("GEDCOM file").value).toBe("/in/bad.ged");
  });
});

describe("exporting GEDCOM", () => {
  it("counts the whole tree, then the selected person with ancestors, and exports in the chosen version", async () => {
    const { fake, container, button, check, field, count } = await openDialog("export", { selected: 7 });
    await reply(fake, "document_paths", { folder: "/trees", media: "/trees/media", backup: "/b.kvrb", export: "/trees/exports/Smith.ged" });
    await reply(fake, "smart_filters", []);
    expect(field("New output file").value).toBe("/trees/exports/Smith.ged");
    expect([check("7.0").checked, check("5.5.1").checked]).toEqual([true, false]);
    expect(count()).toBe("Counting…");
    const first = await reply(fake, "preview_export", { individuals: 3010, families: 1400, sources: 2, path: "", warnings: [] });
    expect(first.args.options).toMatchObject({ scope: { people: [], ancestors: false, descendants: false, spouses: false }, includeNotes: true, includeSources: true, includeMedia: true, excludePrivate: false, privatizeLiving: false, currentYear: new Date().getFullYear() });
    expect(count()).toBe("Will export 3,010 people, 1,400 families and 2 sources.");
    expect(check("Saved filter").disabled).toBe(true);

    await user(() => check("Selected individuals").click());
    await reply(fake, "list_persons", [{ id: 7, display_name: "Anne Smith" }]);
    await reply(fake, "preview_export", { individuals: 1, families: 0, sources: 0, path: "", warnings: [] });
    await user(() => check("All ancestors").click());
    const ancestors = await reply(fake, "preview_export", { individuals: 9, families: 4, sources: 1, path: "", warnings: ["2 people are private."] });
    expect(ancestors.args.options).toMatchObject({ scope: { people: [7], ancestors: true, descendants: false, spouses: false } });
    expect(count()).toBe("Will export 9 people, 4 families and 1 sources. 2 people are private.");
    await user(() => check("5.5.1").click());
    await user(() => button("Export GEDCOM").click());
    const exported = await reply(fake, "export_gedcom", { individuals: 9, families: 4, sources: 1, path: "/trees/exports/Smith.ged", warnings: [] });
    expect([exported.args.path, exported.args.version]).toEqual(["/trees/exports/Smith.ged", "5.5.1"]);
    expect(container.textContent).toContain("Exported 9 people and 4 families to /trees/exports/Smith.ged.");
  });

  it("disables the export for an empty scope with its own text, and counts nothing for a filter of no one", async () => {
    const { fake, button, check, count } = await openDialog("export");
    await reply(fake, "document_paths", { export: "/x.ged" });
    await reply(fake, "smart_filters", [{ id: 1, name: "Nobody", color: null, conditions: [{ kind: "all", include: false }] }]);
    await reply(fake, "preview_export", { individuals: 1, families: 0, sources: 0, path: "", warnings: [] });
    await user(() => check("Selected individuals").click());
    expect(count()).toBe("Choose at least one person to export.");
    expect(button("Export GEDCOM").disabled).toBe(true);
    await user(() => check("Saved filter").click());
    expect(count()).toBe("Counting…");
    expect((await reply(fake, "evaluate_person_filter", { ids: [], descriptions: ["Nobody"] })).args).toEqual({ conditions: [{ kind: "all", include: false }] });
    await user(settle);
    expect(count()).toBe("This filter includes no one.");
    expect(button("Export GEDCOM").disabled).toBe(true);
    expect(fake.calls.some((call) => call.command === "preview_export")).toBe(false);
  });
});
