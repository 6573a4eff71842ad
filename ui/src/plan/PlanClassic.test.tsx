// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import type { TreeInfo } from "../backend/records";
import { installFakeShell, reply } from "../testing/fakeShell";
import { researchFake } from "../testing/researchFixture";
import { byText, cleanUpPage, renderUi, until, user } from "../testing/render";

afterEach(cleanUpPage);

const TREE: TreeInfo = {
  path: "/trees/smith.kvr",
  name: "Smith",
  stats: { persons: 1234, marriages: 1, facts: 3, master_sources: 2, citations: 0, places: 0, media: 5 },
};

// The shell hands in the long-running commands' restore panel.
function RestoreStandIn({ autoFocus }: { autoFocus?: boolean }) {
  return <p className="restore-stand-in">{`restore panel, focused at once: ${autoFocus !== false}`}</p>;
}

async function showPlan(tree: TreeInfo | null) {
  localStorage.setItem("kivora-preferences", JSON.stringify({ "general.interface": "classic" }));
  const fake = installFakeShell();
  researchFake(fake);
  fake.answer("tree_file_info", () => ({ path: TREE.path, size: 2048, created_at: "2026-01-02T03:04:05", modified_at: null }));
  fake.answer("document_paths", () => ({ folder: "/trees" }));
  fake.answer("home_person", () => 7);
  fake.answer("get_person", ({ id }) => ({ id, names: [{ given: "Ann", surname: "Lee" }], facts: [{ tag: "BIRT", date: { display: "1820" } }] }));
  const { PlanWorkspace } = await import("./PlanWorkspace");
  const { RestorePanelContext } = await import("../records/restorePanelSlot");
  const onFileAction = vi.fn();
  const onPerson = vi.fn();
  const none = () => {};
  const { container } = await renderUi(
    <RestorePanelContext.Provider value={RestoreStandIn}>
      <PlanWorkspace
        tree={tree}
        revision={1}
        backupsRevision={0}
        selectedPersonId={null}
        selectedPersonName={null}
        recentPeople={[]}
        onPerson={onPerson}
        onRecordLink={none}
        onOpened={none}
        onFileAction={onFileAction}
        onRecentTreesChanged={none}
      />
    </RestorePanelContext.Provider>,
  );
  const selectedTab = () => container.querySelector("[role=tab][aria-selected=true]")?.textContent;
  const cards = () => [...container.querySelectorAll(".card > .panel-heading h3")].map((title) => title.textContent);
  return { fake, container, onFileAction, onPerson, selectedTab, cards };
}

describe("the classic Plan home page", () => {
  it("opens on Current Tree with the tree's cards, and its tasks beside the change log", async () => {
    const { fake, container, onFileAction, onPerson, selectedTab, cards } = await showPlan(TREE);
    expect(selectedTab()).toBe("Current Tree");
    await reply(fake, "backup_status", { prefs: { enabled: false, on_close: false, interval_minutes: 0, after_edits: 0, keep: 5 }, folder: "/b", last: null, last_success: null, auto_backups: [], unverified_backups: [] });
    await until(() => container.textContent?.includes("Ann Lee (1820 - )"));
    expect(cards()).toEqual(["About This Family Tree", "Active document", "Backups", "Tasks", "Add research task"]);
    const facts = Object.fromEntries([...container.querySelectorAll(".plan-fact")].map((fact) => [fact.querySelector("dt")!.textContent, fact.querySelector("dd")!.textContent]));
    expect(facts).toMatchObject({ "People:": (1234).toLocaleString(), "Marriages:": "1", "File size:": "2 KB", "Last saved:": "—", "Last backup:": "Never backed up.", Sources: "2", Media: "5" });
    expect(container.textContent).toContain("Current person: None");
    expect(container.textContent).toContain("Tree folder: /trees");
    await user(() => container.querySelector<HTMLButtonElement>("button[aria-label='Go to the home person']")!.click());
    expect(onPerson).toHaveBeenCalledWith(7);
    await user(() => byText(container, "button", "Back Up Now").click());
    expect(fake.calls.some((call) => call.command === "auto_backup_now")).toBe(true);
    await user(() => byText(container, "button", "Export…").click());
    expect(onFileAction).toHaveBeenCalledWith("export");
    await user(() => byText(container, "[role=tab]", "Change Log").click());
    expect(cards()).not.toContain("Tasks");
  });

  it("without a tree opens on New Tree and says no tree is open on Current Tree", async () => {
    const { fake, container, onFileAction, selectedTab, cards } = await showPlan(null);
    expect(selectedTab()).toBe("New Tree");
    await reply(fake, "recent_trees", []);
    expect(cards()).toEqual(["Start your family tree", "Recent trees", "Restore backup"]);
    expect(container.querySelector(".restore-stand-in")?.textContent).toBe("restore panel, focused at once: false");
    expect(container.textContent).toContain("Opened trees appear here.");
    expect(container.textContent).toContain("Welcome to Kivora");
    await user(() => byText(container, "button", "Open tree").click());
    expect(onFileAction).toHaveBeenCalledWith("open");
    await user(() => byText(container, "[role=tab]", "Current Tree").click());
    expect(container.textContent).toContain("No tree is open");
  });
});
