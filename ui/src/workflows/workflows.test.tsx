// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, pending, reply } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, user } from "../testing/render";
import type { BrowserEntry } from "./treeBrowser";

afterEach(cleanUpPage);

const SMITH = { path: "/trees/smith.kvr", name: "Smith" };
const none = () => {};

const field = (root: ParentNode, label: string) =>
  [...root.querySelectorAll("label")].find((shown) => shown.textContent?.includes(label))?.querySelector("input") as HTMLInputElement;
const button = (root: ParentNode, text: string) => byText<HTMLButtonElement>(root, "button", text);
const alertText = (root: ParentNode) => [...root.querySelectorAll("[role=alert]")].map((shown) => shown.textContent).join("|");
const statusText = (root: ParentNode) => root.querySelector("[role=status]")?.textContent ?? null;

describe("the tree file dialog", () => {
  async function open(action: "new" | "open" | "save-as", tree: typeof SMITH | null = SMITH) {
    const fake = installFakeShell();
    const onOpened = vi.fn();
    const { TreeFileDialog } = await import("./TreeFileDialog");
    const { container } = await renderUi(<TreeFileDialog action={action} tree={tree} onClose={none} onOpened={onOpened} />);
    return { fake, root: container, onOpened };
  }

  it("saves a copy at the suggested path until one is typed, and opens it", async () => {
    const { fake, root, onOpened } = await open("save-as");
    expect(root.querySelector(".dialog-title")?.textContent).toBe("Save tree as");
    expect((await reply(fake, "default_tree_path", "/home/u/Documents/Kivora/Smith copy/Smith copy.kvr")).args).toEqual({ name: "Smith copy" });
    expect(field(root, ".kvr file path").value).toBe("/home/u/Documents/Kivora/Smith copy/Smith copy.kvr");

    await user(() => button(root, "Browse…").click());
    expect(pending(fake, "choose_tree_path").args).toEqual({ save: true, defaultName: "Smith copy.kvr" });

    await user(() => changeValue(field(root, ".kvr file path"), "  C:\\trees\\Other.kvr "));
    expect(fake.calls.some((call) => call.command === "default_tree_path")).toBe(false);
    await user(() => button(root, "Save and open copy").click());
    expect(button(root, "Save and open copy").disabled).toBe(true);
    await reply(fake, "save_tree_as", "Save destination exists", true);
    expect(alertText(root)).toContain("Save destination exists");
    expect(onOpened).not.toHaveBeenCalled();

    await user(() => button(root, "Save and open copy").click());
    expect((await reply(fake, "save_tree_as", { path: "C:\\trees\\Other.kvr", name: "Smith" })).args).toEqual({ destPath: "C:\\trees\\Other.kvr" });
    expect(onOpened).toHaveBeenCalledTimes(1);
  });

  it("makes a new tree at the path that follows its typed name", async () => {
    const { fake, root, onOpened } = await open("new", null);
    expect(root.querySelector(".dialog-title")?.textContent).toBe("New Tree — Create family tree");
    await reply(fake, "default_tree_path", "/docs/Family tree.kvr");
    await user(() => changeValue(field(root, "Tree name"), " Jones "));
    expect((await reply(fake, "default_tree_path", "/docs/Jones/Jones.kvr")).args).toEqual({ name: " Jones " });
    await user(() => button(root, "Create tree").click());
    expect((await reply(fake, "new_tree", null)).args).toEqual({ path: "/docs/Jones/Jones.kvr", name: "Jones" });
    expect(onOpened).toHaveBeenCalledTimes(1);
  });

  it("opens a tree chosen in the dialog, suggests no path, and shows a failed suggestion under the field", async () => {
    const { fake, root, onOpened } = await open("open", null);
    expect(fake.calls.map((call) => call.command)).toEqual([]);
    expect(button(root, "Open tree").disabled).toBe(true);
    await user(() => button(root, "Browse…").click());
    expect((await reply(fake, "choose_tree_path", "/trees/found.kvr")).args).toEqual({ save: false });
    await user(() => button(root, "Open tree").click());
    expect((await reply(fake, "open_tree", null)).args).toEqual({ path: "/trees/found.kvr", name: null });
    expect(onOpened).toHaveBeenCalledTimes(1);

    const saving = await open("save-as", { path: "/t.kvr", name: "" });
    expect((await reply(saving.fake, "default_tree_path", "unknown path", true)).args).toEqual({ name: "Family tree copy" });
    expect(alertText(saving.root)).toBe("unknown path");
  });
});

describe("the backup and restore panels", () => {
  it("backs up to the tree's backup path with the media choice", async () => {
    const fake = installFakeShell();
    const onCreated = vi.fn();
    const { BackupPanel } = await import("./BackupPanel");
    const { container: root } = await renderUi(<BackupPanel tree={SMITH} onCreated={onCreated} />);
    await reply(fake, "document_paths", { folder: "/t", media: "/t/media", backup: "/t/backups/Smith.kvrb", export: "/t/Smith.ged" });
    expect(field(root, "New .kvrb backup path").value).toBe("/t/backups/Smith.kvrb");
    // Emptied by the user, the field stays so: nothing is asked again.
    await user(() => changeValue(field(root, "New .kvrb backup path"), ""));
    expect(fake.calls).toEqual([]);
    await user(() => changeValue(field(root, "New .kvrb backup path"), "/t/backups/Smith.kvrb"));
    await user(() => (field(root, "Include copied media") as HTMLInputElement).click());
    await user(() => button(root, "Create backup").click());
    expect(button(root, "Create backup").disabled).toBe(true);
    const call = await reply(fake, "backup_create", { entries: [{}, {}, {}], includes_media: false });
    expect(call.args).toEqual({ outPath: "/t/backups/Smith.kvrb", includeMedia: false });
    expect(statusText(root)).toBe("Backup created and hashed: 3 entries.");
    expect(onCreated).toHaveBeenCalledTimes(1);

    await user(() => button(root, "Create backup").click());
    await reply(fake, "backup_create", "Backup destination exists", true);
    expect(alertText(root)).toBe("Backup destination exists");
    expect(statusText(root)).toBeNull();
  });

  it("cannot back up without a tree", async () => {
    installFakeShell();
    const { BackupPanel } = await import("./BackupPanel");
    const { container: root } = await renderUi(<BackupPanel tree={null} />);
    expect(button(root, "Create backup").disabled).toBe(true);
  });

  it("restores only a verified backup, with its media, and hands over the opened tree", async () => {
    const fake = installFakeShell();
    const onRestored = vi.fn();
    const { RestoreBackupPanel } = await import("./RestoreBackupPanel");
    const { container: root } = await renderUi(<RestoreBackupPanel onRestored={onRestored} />);
    await user(() => changeValue(field(root, "Kivora backup file"), " /b/Smith.kvrb "));
    await user(() => button(root, "Inspect and verify backup").click());
    expect((await reply(fake, "backup_info", { entries: [{}, {}], includes_media: false })).args).toEqual({ path: "/b/Smith.kvrb" });
    expect(root.querySelector(".workflow-summary")?.textContent).toBe("2 verified entries · Database only");

    // Another path drops what was inspected.
    await user(() => changeValue(field(root, "Kivora backup file"), "/b/Other.kvrb"));
    expect(root.querySelector(".workflow-summary")).toBeNull();
    await user(() => button(root, "Inspect and verify backup").click());
    await reply(fake, "backup_info", { entries: [{}], includes_media: true });
    expect(root.querySelector(".workflow-summary")?.textContent).toBe("1 verified entries · Media included");

    await user(() => changeValue(field(root, "New .kvr restore destination"), " /t/Restored.kvr "));
    await user(() => button(root, "Restore and open").click());
    const restored = await reply(fake, "backup_restore", {});
    expect(restored.args).toEqual({ backupPath: "/b/Other.kvrb", destTreePath: "/t/Restored.kvr", includeMedia: true });
    await reply(fake, "tree_info", { path: "/t/Restored.kvr", name: "Smith" });
    expect(onRestored).toHaveBeenCalledWith({ path: "/t/Restored.kvr", name: "Smith" });
  });

  it("keeps no answer that comes for a path no longer in the field", async () => {
    const fake = installFakeShell();
    const { RestoreBackupPanel } = await import("./RestoreBackupPanel");
    const { container: root } = await renderUi(<RestoreBackupPanel onRestored={none} />);
    await user(() => changeValue(field(root, "Kivora backup file"), "/b/One.kvrb"));
    await user(() => button(root, "Inspect and verify backup").click());
    await user(() => changeValue(field(root, "Kivora backup file"), "/b/Two.kvrb"));
    await reply(fake, "backup_info", { entries: [{}], includes_media: true });
    expect(root.querySelector(".workflow-summary")).toBeNull();
  });
});

function entry(name: string, changes: Partial<BrowserEntry> = {}): BrowserEntry {
  return { path: `/trees/${name}.kvr`, name, folder: "/trees", exists: true, size: 2048, modified: 1000, opened_at: 900, recent: true, open: false, ...changes };
}

describe("the tree browser", () => {
  async function browse() {
    const fake = installFakeShell();
    const props = { onClose: vi.fn(), onOpened: vi.fn(), onNewTree: vi.fn(), onRecentTreesChanged: vi.fn() };
    const { TreeBrowserDialog } = await import("./TreeBrowserDialog");
    const { container: root } = await renderUi(<TreeBrowserDialog {...props} />);
    return { fake, root, props };
  }
  const rows = (root: ParentNode) => [...root.querySelectorAll("tbody tr")].map((row) => [...row.children].map((cell) => cell.textContent));
  const row = (root: ParentNode, name: string) => [...root.querySelectorAll("tbody tr")].find((shown) => shown.firstElementChild?.textContent?.startsWith(name)) as HTMLElement;
  const listing = {
    folder: "/home/u/Documents/Kivora",
    entries: [
      entry("Smith", { open: true }),
      entry("Gone", { exists: false, size: null, modified: null, opened_at: null }),
      entry("Library", { recent: false, opened_at: null, size: 3 * 1048576 }),
    ],
    problems: ["The tree folder /mnt/x cannot be found."],
  };

  it("lists the recent trees first, then all, with the problems met", async () => {
    const { fake, root } = await browse();
    expect(root.textContent).toContain("Looking for trees…");
    expect(root.textContent).toContain("All Trees lists recent trees and the trees in the default tree location.");
    await reply(fake, "tree_browser", listing);
    expect(root.textContent).toContain("All Trees lists recent trees and the trees in /home/u/Documents/Kivora.");
    expect(alertText(root)).toBe("Some trees may be missing from this list.The tree folder /mnt/x cannot be found.");
    expect(rows(root)).toEqual([
      ["Smith — open now", "/trees", "2 KB", expect.stringMatching(/1970|1969/)],
      ["Gone", "/trees", "File not found", "—"],
    ]);
    await user(() => byText(root, "[role=tab]", "All Trees").click());
    // Newest use first: the library's tree was changed after Smith was last opened.
    expect(rows(root).map((cells) => cells[0])).toEqual(["Library", "Smith — open now", "Gone"]);
    expect(rows(root)[0].slice(2)).toEqual(["3.0 MB", "Not opened in Kivora"]);
    await user(() => changeValue(root.querySelector("input[type=search]") as HTMLInputElement, "nobody"));
    expect(root.textContent).toContain("No trees match.");
  });

  it("removes a missing recent tree, and opens an existing one that is not open", async () => {
    const { fake, root, props } = await browse();
    await reply(fake, "tree_browser", listing);
    await user(() => row(root, "Smith").click());
    expect(button(root, "Open Tree").disabled).toBe(true);
    expect(root.textContent).not.toContain("Remove from Recent");

    await user(() => row(root, "Gone").click());
    expect(root.querySelector(".tree-browser-detail")?.textContent).toContain("This file could not be found.");
    expect(button(root, "Show in Folder").disabled).toBe(true);
    await user(() => button(root, "Remove from Recent").click());
    expect((await reply(fake, "remove_recent_tree", null)).args).toEqual({ path: "/trees/Gone.kvr" });
    expect(props.onRecentTreesChanged).toHaveBeenCalledTimes(1);
    await reply(fake, "tree_browser", { ...listing, entries: listing.entries.filter((shown) => shown.name !== "Gone") });
    expect(root.querySelector(".tree-browser-detail")).toBeNull();

    await user(() => byText(root, "[role=tab]", "All Trees").click());
    const library = row(root, "Library");
    await user(() => void library.dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    expect((await reply(fake, "open_tree", null)).args).toEqual({ path: "/trees/Library.kvr" });
    expect(props.onRecentTreesChanged).toHaveBeenCalledTimes(2);
    expect(props.onOpened).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a double click", (shown: HTMLElement) => shown.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }))],
    ["Enter on the focused row", (shown: HTMLElement) => {
      shown.focus();
      shown.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    }],
  ])("opens an existing tree by %s, never a missing one", async (_, gesture) => {
    const { fake, root } = await browse();
    await reply(fake, "tree_browser", listing);
    await user(() => void gesture(row(root, "Gone")));
    expect(fake.calls).toEqual([]);
    await user(() => void gesture(row(root, "Smith")));
    expect((await reply(fake, "open_tree", null)).args).toEqual({ path: "/trees/Smith.kvr" });
  });

  it("shows a failure to open in the dialog and stays", async () => {
    const { fake, root, props } = await browse();
    await reply(fake, "tree_browser", listing);
    await user(() => byText(root, "[role=tab]", "All Trees").click());
    await user(() => row(root, "Library").click());
    await user(() => button(root, "Open Tree").click());
    await reply(fake, "open_tree", "The tree is damaged", true);
    expect(alertText(root)).toContain("The tree is damaged");
    expect(props.onOpened).not.toHaveBeenCalled();
    await user(() => button(root, "Show in Folder").click());
    expect((await reply(fake, "reveal_path", null)).args).toEqual({ path: "/trees/Library.kvr" });
    await user(() => button(root, "New Tree…").click());
    expect(props.onNewTree).toHaveBeenCalledTimes(1);
  });
});

