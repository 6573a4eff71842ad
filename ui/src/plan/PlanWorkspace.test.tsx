// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, pending, reply, type FakeShell } from "../testing/fakeShell";
import { researchFake } from "../testing/researchFixture";
import { byText, changeValue, cleanUpPage, renderUi, until, user } from "../testing/render";
import type { PlanWorkspaceProps } from "./PlanWorkspace";
import { PRIVATIZED_TEXT } from "./planText";

afterEach(cleanUpPage);
// The classic look draws the page with its own tabs and cards (PlanClassic.test.tsx).
beforeEach(() => localStorage.setItem("kivora-preferences", JSON.stringify({ "general.interface": "modern" })));

const tree = {
  path: "/trees/smith.kvr",
  name: "Smith",
  privatized: true,
  stats: { persons: 2, marriages: 1, facts: 3, master_sources: 0, citations: 0, places: 0, media: 0 },
};
const status = {
  prefs: { enabled: true, on_close: true, interval_minutes: 0, after_edits: 0, keep: 5 },
  folder: "/data/backups",
  last: null,
  last_success: null,
  auto_backups: ["/data/backups/smith-1.kvrb"],
  unverified_backups: [],
};

async function open(fake: FakeShell, overrides: Partial<PlanWorkspaceProps> = {}, homeId: number | null = null) {
  fake.answer("tree_file_info", () => ({ path: tree.path, size: 2048, created_at: "2026-01-02T03:04:05", modified_at: null }));
  fake.answer("document_paths", () => ({ folder: "/trees" }));
  fake.answer("home_person", () => homeId);
  const { PlanWorkspace } = await import("./PlanWorkspace");
  const onFileAction = vi.fn();
  const none = () => {};
  const props: PlanWorkspaceProps = {
    tree,
    revision: 1,
    backupsRevision: 0,
    selectedPersonId: null,
    selectedPersonName: null,
    recentPeople: [],
    onPerson: none,
    onRecordLink: none,
    onOpened: none,
    onFileAction,
    onRecentTreesChanged: none,
    ...overrides,
  };
  const { container } = await renderUi(<PlanWorkspace {...props} />);
  return { container, onFileAction };
}

describe("the Plan home page", () => {
  it("reads the counts, the privacy, the file facts and the backups", async () => {
    const fake = installFakeShell();
    const { container, onFileAction } = await open(fake);
    expect((await reply(fake, "backup_status", status)).args).toEqual({ treePath: tree.path });
    const lead = container.querySelector(".plan-lead")!;
    expect(lead.textContent).toBe("2 people, 1 marriage and 3 facts, with 0 sources and 0 citations. Never backed up.");
    expect(lead.querySelector(".plan-warning")?.textContent).toBe("Never backed up");
    expect(container.textContent).toContain(PRIVATIZED_TEXT);
    const file = await until(() => byText<HTMLElement>(container, ".plan-facts dd", tree.path));
    expect(file.title).toBe("Tree folder: /trees");
    expect(container.querySelector(".plan-facts")!.textContent).toContain("— · 2 KB");
    expect(container.textContent).toContain("Folder: /data/backups · 1 automatic backup");
    await user(() => byText(container, "button", "Stop privatizing").click());
    expect(onFileAction).toHaveBeenCalledWith("privatize");
  });

  it("backs up now, says where, reads the state again and shows the backups", async () => {
    const fake = installFakeShell();
    const { container } = await open(fake);
    await reply(fake, "backup_status", status);
    await user(() => byText(container, "button", "Back up now").click());
    expect(byText<HTMLButtonElement>(container, "button", "Back up now").disabled).toBe(true);
    const record = { time: Math.floor(Date.now() / 1000) - 60, ok: true, kind: "auto", reason: "now", path: "/data/backups/smith-2.kvrb", error: null, pruned: [] };
    await reply(fake, "auto_backup_now", record);
    await until(() => container.textContent?.includes("Backed up to /data/backups/smith-2.kvrb"));
    await reply(fake, "backup_status", { ...status, last: record, last_success: record });
    expect(container.querySelector(".plan-lead .plan-warning")).toBeNull();
    await user(() => byText(container, "button", "Show backups").click());
    expect(pending(fake, "reveal_path").args).toEqual({ path: "/data/backups/smith-1.kvrb" });
  });

  it("shows a failed backup's text and the rejection of Back up now", async () => {
    const fake = installFakeShell();
    const { container } = await open(fake);
    await reply(fake, "backup_status", { ...status, auto_backups: [] });
    expect(() => byText(container, "button", "Show backups")).toThrow();
    await user(() => byText(container, "button", "Back up now").click());
    await reply(fake, "auto_backup_now", "no tree is open", true);
    expect(container.querySelector("[role=alert]")?.textContent).toBe("no tree is open");
  });

  it("shows the open research tasks and opens all of them in the Research Tasks workspace", async () => {
    const fake = installFakeShell();
    researchFake(fake, [{ id: 1, text: "Find the baptism", target: null }]);
    const { container, onFileAction } = await open(fake);
    const research = await until(() => container.querySelector("section[aria-label=Research]"));
    await until(() => research.querySelector(".plan-task-list li")?.textContent?.includes("Find the baptism"));
    await user(() => byText(research, "button", "All tasks").click());
    expect(onFileAction).toHaveBeenCalledWith("tasks");
  });

  it("lists the current person first and the recent ones once each, at most six", async () => {
    const fake = installFakeShell();
    fake.answer("get_person", ({ id }) => ({ id, names: [{ given: `P${id}`, surname: "Smith" }], facts: [{ tag: "BIRT", date: { display: "1820" } }] }));
    const recentPeople = [3, 1, 4, 5, 6, 7, 8].map((id) => ({ id, name: `P${id} Smith` }));
    const { container } = await open(fake, { selectedPersonId: 3, recentPeople });
    const rows = await until(() => {
      const items = [...container.querySelectorAll("section[aria-label='Continue with'] li")];
      return items.length > 0 && items.every((item) => item.textContent?.includes("b. 1820")) && items;
    });
    expect(rows.map((row) => row.textContent)).toEqual([
      "P3 Smith b. 1820current",
      ...[1, 4, 5, 6, 7].map((id) => `P${id} Smith b. 1820`),
    ]);
  });
});

describe("the Home Person dialog", () => {
  it("starts at the home person and stores the chosen one's id as decimal text", async () => {
    const fake = installFakeShell();
    fake.answer("get_person", ({ id }) => ({ id, names: [{ given: id === 7 ? "Ann" : "Bo", surname: "Lee" }] }));
    const { container } = await open(fake, {}, 7);
    await reply(fake, "backup_status", status);
    await until(() => byText(container, ".plan-facts button", "Ann Lee"));
    await user(() => byText(container, "button", "Change…").click());
    const dialog = await until(() => document.querySelector<HTMLElement>("dialog[open]"));
    const ok = () => byText<HTMLButtonElement>(dialog, "button", "OK");
    await until(() => dialog.textContent?.includes("Ann Lee"));
    expect(ok().disabled).toBe(false);
    await user(() => changeValue(dialog.querySelector("input")!, "bo"));
    expect((await reply(fake, "list_persons", [{ id: 12, display_name: "Bo Lee", birth: "1900" }])).args).toEqual({ query: "bo", limit: 50 });
    await user(() => byText(dialog, "li button", "Bo Lee — b. 1900").click());
    await user(() => ok().click());
    expect((await reply(fake, "ui_setting_set", null)).args).toEqual({ name: "home_person", value: "12" });
    await until(() => !document.querySelector("dialog[open]"));
  });
});

describe("the welcome page", () => {
  it("offers to remove a tree whose file is gone, then reads the list again", async () => {
    const fake = installFakeShell();
    const { PlanWorkspace } = await import("./PlanWorkspace");
    const changed = vi.fn();
    const none = () => {};
    const { container } = await renderUi(
      <PlanWorkspace tree={null} revision={0} backupsRevision={0} selectedPersonId={null} selectedPersonName={null} recentPeople={[]} onPerson={none} onRecordLink={none} onOpened={none} onFileAction={none} onRecentTreesChanged={changed} />,
    );
    await reply(fake, "recent_trees", [{ path: "/gone.kvr", name: "Gone", exists: false }]);
    expect(container.textContent).toContain("File not found — it may have been moved, renamed or deleted.");
    await user(() => byText(container, "button", "Remove from list").click());
    expect((await reply(fake, "remove_recent_tree", null)).args).toEqual({ path: "/gone.kvr" });
    await reply(fake, "recent_trees", []);
    expect(container.textContent).toContain("Trees you open appear here.");
    expect(changed).toHaveBeenCalledTimes(1);
  });
});
