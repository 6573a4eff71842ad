// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, pending, reply, settle, type FakeShell } from "../testing/fakeShell";
import { renderHook } from "../testing/render";

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.resetModules();
});

const SMITH = { path: "/trees/smith.kvr", name: "Smith", tree_id: "a1" };
const JONES = { path: "/trees/jones.kvr", name: "Jones", tree_id: "b2" };

async function start(label = "main") {
  const fake = installFakeShell(label);
  fake.answer("recent_trees", () => []);
  fake.answer("list_windows", () => []);
  fake.answer("user_preferences", () => ({}));
  fake.answer("tree_preferences", () => ({}));
  const { useShellTree } = await import("./shellTree");
  const hooks = { selectedPersonId: null as number | null, resetNavigation: vi.fn(), treeReplaced: vi.fn() };
  const hook = await renderHook(() => useShellTree(hooks), {});
  return { fake, hook, hooks };
}

describe("the window's tree", () => {
  it("shows a launch failure and no tree", async () => {
    const { fake, hook } = await start();
    await reply(fake, "tree_info", null);
    await reply(fake, "startup_error", "Could not open /gone.kvr: File not found");
    expect(hook.current().tree).toBeNull();
    expect(hook.current().status).toBe("Could not open /gone.kvr: File not found");
  });

  it("takes over a tree and refreshes it only for events meant for this window", async () => {
    const { fake, hook, hooks } = await start("main");
    await reply(fake, "tree_info", SMITH);
    expect(hook.current().status).toBe(`Opened ${SMITH.path}`);
    expect(hooks.treeReplaced).toHaveBeenCalledWith(SMITH);
    await reply(fake, "history_depth", [2, 1]);
    expect(hook.current().history).toEqual({ undo: 2, redo: 1 });
    await act(async () => fake.emit("tree-changed", { windows: ["tree-2"] }));
    expect(fake.calls.filter((call) => call.command === "tree_info")).toHaveLength(0);
    await act(async () => fake.emit("tree-changed", { windows: ["main"] }));
    const revision = hook.current().revision;
    await reply(fake, "tree_info", { ...SMITH, name: "Smith family" });
    expect(hook.current().revision).toBe(revision + 1);
    expect(hooks.treeReplaced).toHaveBeenCalledOnce();
  });

  it("takes a refresh failing with “no tree is open” as the tree closed", async () => {
    const { fake, hook, hooks } = await start();
    await reply(fake, "tree_info", SMITH);
    await reply(fake, "history_depth", [0, 0]);
    await act(async () => hook.current().refreshTree());
    await reply(fake, "tree_info", "Error: no tree is open in this window", true);
    expect(hook.current().tree).toBeNull();
    expect(hook.current().status).toBe("Tree closed");
    expect(hooks.resetNavigation).toHaveBeenCalledTimes(2);
    expect(hooks.treeReplaced).toHaveBeenLastCalledWith(null);
  });

  it("drops a refresh answered after the tree was replaced", async () => {
    const { fake, hook } = await start();
    await reply(fake, "tree_info", SMITH);
    await act(async () => hook.current().refreshTree());
    await act(async () => hook.current().applyTreeInfo(JONES));
    await reply(fake, "tree_info", SMITH);
    await reply(fake, "history_depth", [5, 0]);
    expect(hook.current().tree).toEqual(JONES);
    expect(hook.current().history).toEqual({ undo: 0, redo: 0 });
  });

  it("empties the media caches for another tree or none, not for a refresh of the same", async () => {
    const { fake, hook } = await start();
    const { previewFileCache, thumbnailCache } = await import("../backend/mediaCaches");
    const fill = () => {
      thumbnailCache.set("thumbnail", "blob:kivora://thumbnail");
      previewFileCache.set(7, new Uint8Array([1]));
    };
    const sizes = () => [thumbnailCache.size, previewFileCache.size];
    fill();
    await reply(fake, "tree_info", SMITH);
    expect(sizes()).toEqual([0, 0]);
    fill();
    await act(async () => hook.current().applyTreeInfo({ ...SMITH, name: "Smith family" }));
    expect(sizes()).toEqual([1, 1]);
    await act(async () => hook.current().applyTreeInfo({ ...SMITH, tree_id: "a2" }));
    expect(sizes()).toEqual([0, 0]);
    fill();
    await act(async () => hook.current().applyTreeInfo(null));
    expect(sizes()).toEqual([0, 0]);
  });

  it("reloads the selected person, and resets the navigation when the person is gone", async () => {
    const { fake, hook, hooks } = await start();
    await reply(fake, "tree_info", SMITH);
    hooks.selectedPersonId = 7;
    await act(async () => hook.current().refreshTree());
    await reply(fake, "tree_info", SMITH);
    expect(pending(fake, "get_person").args).toEqual({ id: 7 });
    await act(async () => hook.current().refreshTree());
    await reply(fake, "tree_info", SMITH);
    const calls = hooks.resetNavigation.mock.calls.length;
    await reply(fake, "get_person", "No person 7", true);
    expect(hooks.resetNavigation).toHaveBeenCalledTimes(calls + 1);
  });
});

describe("the automatic backup", () => {
  it("ticks every 60 s from the tree's opening and restarts with another tree", async () => {
    vi.useFakeTimers();
    const { fake, hook } = await start();
    const records: unknown[] = [null, { ok: true }, { ok: false, kind: "auto", time: null, error: "disk full" }];
    let ticks = 0;
    fake.answer("auto_backup_tick", () => records[ticks++ % records.length]);
    fake.answer("history_depth", () => [0, 0]);
    const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
    await reply(fake, "tree_info", SMITH);
    await advance(59_999);
    expect(ticks).toBe(0);
    await advance(1);
    expect([ticks, hook.current().status, hook.current().backupsRevision]).toEqual([1, `Opened ${SMITH.path}`, 0]);
    await advance(60_000);
    expect([hook.current().status, hook.current().backupsRevision]).toEqual(["Automatic backup saved", 1]);
    await advance(30_000);
    await act(async () => hook.current().applyTreeInfo(JONES));
    await advance(59_999);
    expect(ticks).toBe(2);
    await advance(1);
    expect(hook.current().status).toBe("Automatic backup failed —: disk full");
    await act(async () => hook.current().applyTreeInfo(null));
    await advance(120_000);
    expect(ticks).toBe(3);
  });

  it.each([
    [{ ok: false, kind: "auto", time: 0, error: "disk full" }, "Automatic backup failed Jan 1, 1970, 12:00 AM: disk full"],
    [{ ok: false, kind: "manual", time: null }, "Backup failed —"],
  ])("words a failed record %j", async (record, text) => {
    vi.stubEnv("TZ", "UTC");
    const { backupFailureText } = await import("./shellTree");
    expect(backupFailureText(record, "en-US").replace(/\u202f/g, " ")).toBe(text);
  });
});
