// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { TreeInfo } from "../backend/records";
import { installFakeShell, pending, reply, settle, type FakeShell } from "../testing/fakeShell";
import { cleanUpPage, renderHook } from "../testing/render";
import { parseLastView, prunedTrail, recentPeopleWith, trailWith, type Trail } from "./navigation";

afterEach(async () => {
  vi.useRealTimers();
  await cleanUpPage();
});

const trailOf = (ids: number[], position = ids.length - 1): Trail => ({ ids, position });

describe("the trail", () => {
  it("selecting after going back drops what was ahead", () => {
    let trail = [1, 2, 3].reduce(trailWith, trailOf([]));
    trail = trailWith({ ...trail, position: 0 }, 4);
    expect(trail).toEqual(trailOf([1, 4]));
    expect(trailWith(trail, 4)).toBe(trail);
  });

  it("keeps the last 100 entries", () => {
    const trail = Array.from({ length: 101 }, (_, index) => index + 1).reduce(trailWith, trailOf([]));
    expect([trail.ids[0], trail.ids.length, trail.position]).toEqual([2, 100, 99]);
  });

  it.each([
    ["A, B, A without B", trailOf([1, 2, 1], 2), [1], trailOf([1], 0)],
    ["the current entry removed", trailOf([1, 2, 3], 1), [1, 3], trailOf([1, 3], 0)],
    ["entries after the position removed", trailOf([1, 2, 3], 0), [1], trailOf([1], 0)],
    ["nothing left", trailOf([4, 5], 1), [], trailOf([], -1)],
  ])("prunes %s", (_, trail, existing, expected) => {
    expect(prunedTrail(trail, new Set(existing))).toEqual(expected);
  });
});

describe("names and the last view", () => {
  it("lists twelve recent people, newest first", () => {
    let list = Array.from({ length: 13 }, (_, index) => index + 1).reduce(
      (recent, id) => recentPeopleWith(recent, { id, names: [{ given: `P${id}` }] }),
      [] as { id: number; name: string }[],
    );
    expect([list.length, list[0].name, list.at(-1)!.id]).toEqual([12, "P13", 2]);
    list = recentPeopleWith(list, { id: 5, names: [] });
    expect([list.length, list[0]]).toEqual([12, { id: 5, name: "Unnamed person" }]);
  });

  it.each([
    ['{"workspace":"sources","personId":4}', { workspace: "sources", personId: 4 }],
    ['{"workspace":"migration","personId":4}', null],
    ['{"workspace":"people","personId":"4"}', null],
    ['{"workspace":"attic","personId":4}', null],
    ["not json", null],
  ])("reads %s", (text, expected) => {
    expect(parseLastView(text)).toEqual(expected);
  });
});

const SMITH: TreeInfo = { path: "/trees/smith.kvr", name: "Smith", tree_id: "a1", stats: { persons: 3 } };

async function start(preferences: Record<string, unknown> = {}) {
  const fake = installFakeShell();
  const written: Record<string, unknown>[] = [];
  fake.answer("ui_setting_set", (args) => {
    written.push(args);
    return null;
  });
  fake.answer("set_user_preferences", () => null);
  localStorage.setItem("kivora-preferences", JSON.stringify(preferences));
  const { useNavigation } = await import("./navigation");
  let tree: TreeInfo | null = SMITH;
  const deps = {
    currentTree: () => tree,
    drawnTree: SMITH as TreeInfo | null,
    personDetail: null,
    revision: 0,
    generation: 1,
    modern: true,
    loadPerson: vi.fn(),
    dropPersonLoads: vi.fn(),
    setStatus: vi.fn(),
    openRepository: vi.fn(),
  };
  const hook = await renderHook(() => useNavigation(deps), {});
  await reply(fake, "ui_setting_get", null);
  const run = (step: (nav: ReturnType<typeof hook.current>) => unknown) => act(async () => void (await step(hook.current())));
  return { fake, hook, deps, run, written, setTree: (next: TreeInfo | null) => (tree = next) };
}

describe("navigation in a window", () => {
  it("goes back and forward through the trail without changing it", async () => {
    const { hook, run, deps } = await start();
    for (const id of [1, 2, 3]) await run((nav) => nav.selectPerson(id));
    await run((nav) => nav.moveInTrail(-1));
    await run((nav) => nav.moveInTrail(-1));
    await run((nav) => nav.moveInTrail(-1));
    expect([hook.current().selectedPersonId, hook.current().canGoBack, hook.current().canGoForward]).toEqual([1, false, true]);
    expect(hook.current().trail.ids).toEqual([1, 2, 3]);
    expect(deps.loadPerson).toHaveBeenLastCalledWith(1, SMITH, expect.any(Function));
  });

  it("routes record links, and a link missing what it needs leads nowhere", async () => {
    const { hook, run, deps } = await start();
    const link = (kind: string, id: number, extra = {}) => ({ exists: true, target: { kind, id }, ...extra });
    await run((nav) => nav.openRecordLink(link("fact", 9)));
    await run((nav) => nav.openRecordLink(link("citation", 8)));
    await run((nav) => nav.openRecordLink({ ...link("person", 2), exists: false }));
    expect([hook.current().workspace, hook.current().selectedPersonId]).toEqual(["plan", null]);
    await run((nav) => nav.openRecordLink(link("fact", 9, { person_id: 4 })));
    expect([hook.current().workspace, hook.current().peopleSubview, hook.current().factToFocus]).toEqual([
      "people",
      "person",
      { personId: 4, factId: 9 },
    ]);
    await run((nav) => nav.openRecordLink(link("citation", 8, { source_id: 3 })));
    expect([hook.current().workspace, hook.current().initialRecordId, hook.current().initialCitationId]).toEqual(["sources", 3, 8]);
    await run((nav) => nav.openRecordLink(link("place", 5)));
    expect([hook.current().workspace, hook.current().initialRecordId, hook.current().lastLibrary]).toEqual(["places", 5, "places"]);
    await run((nav) => nav.openRecordLink(link("repository", 6)));
    expect(deps.openRepository).toHaveBeenCalledWith(6);
    await run((nav) => nav.showWorkspace("media"));
    expect([hook.current().initialRecordId, hook.current().initialCitationId]).toEqual([null, null]);
  });

  it("opens Publish's chart kind in the People tree once", async () => {
    const { hook, run } = await start();
    await run((nav) => nav.openPerson(3));
    await run((nav) => nav.showWorkspace("publish"));
    await run((nav) => nav.openInTree("pedigree"));
    expect([hook.current().workspace, hook.current().peopleSubview]).toEqual(["people", "tree"]);
    expect([hook.current().takePendingChartKind(), hook.current().takePendingChartKind()]).toEqual(["pedigree", null]);
  });

  it("ignores openPerson while the window is between two trees", async () => {
    const { hook, run, setTree } = await start();
    setTree({ ...SMITH, tree_id: "other" });
    await run((nav) => nav.openPerson(3));
    expect(hook.current().selectedPersonId).toBeNull();
  });

  it("writes the last view once, 400 ms after the second of two quick changes, and never for Migration", async () => {
    vi.useFakeTimers();
    const { run, written } = await start();
    await run((nav) => nav.selectPerson(4));
    await act(async () => void (await vi.advanceTimersByTimeAsync(200)));
    await run((nav) => nav.showWorkspace("sources"));
    await act(async () => void (await vi.advanceTimersByTimeAsync(399)));
    expect(written).toHaveLength(0);
    await act(async () => void (await vi.advanceTimersByTimeAsync(1)));
    expect(written).toEqual([{ name: "view.last", value: '{"workspace":"sources","personId":4}' }]);
    await run((nav) => nav.showWorkspace("migration"));
    await act(async () => void (await vi.advanceTimersByTimeAsync(1000)));
    expect(written).toHaveLength(1);
  });

  it("prunes a deleted person and falls back on the home person", async () => {
    const { fake, hook, run } = await start();
    for (const id of [1, 2]) await run((nav) => nav.selectPerson(id));
    void hook.current().afterPersonDeleted(2);
    await reply(fake, "existing_persons", [2]);
    await reply(fake, "home_person", 2);
    expect([hook.current().selectedPersonId, hook.current().trail.ids]).toEqual([null, []]);
    await run((nav) => nav.selectPerson(5));
    void hook.current().afterPersonDeleted(5);
    await reply(fake, "existing_persons", []);
    await reply(fake, "home_person", 7);
    expect(hook.current().selectedPersonId).toBe(7);
  });
});

describe("the view a tree opens on", () => {
  const lastView = '{"workspace":"sources","personId":4}';

  it("restores the last view's workspace and person while the preference is “last”", async () => {
    vi.useFakeTimers();
    const { fake, hook, written } = await start({ "general.defaultWorkspace": "last" });
    await act(async () => void hook.current().chooseFirstPerson(SMITH));
    expect(hook.current().workspace).toBe("people");
    await reply(fake, "ui_setting_get", lastView);
    await reply(fake, "get_person", { id: 4 });
    expect([hook.current().workspace, hook.current().selectedPersonId]).toEqual(["sources", 4]);
    await act(async () => void (await vi.advanceTimersByTimeAsync(1000)));
    expect(written).toHaveLength(0);
  });

  it("stays on Migration for the tree it made, and still selects its first person", async () => {
    const { fake, hook, run } = await start({ "general.defaultWorkspace": "last" });
    await run((nav) => nav.showWorkspace("migration"));
    await act(async () => void hook.current().chooseFirstPerson(SMITH));
    await reply(fake, "ui_setting_get", lastView);
    await reply(fake, "get_person", { id: 4 });
    expect([hook.current().workspace, hook.current().selectedPersonId]).toEqual(["migration", 4]);
    await act(async () => void hook.current().preferencesLoaded());
    expect(hook.current().workspace).toBe("migration");
  });

  it("writes no last view while a restore waits on replies that come late, nor after it", async () => {
    vi.useFakeTimers();
    const { fake, hook, written } = await start({ "general.defaultWorkspace": "last" });
    const wait = () => act(async () => void (await vi.advanceTimersByTimeAsync(5000)));
    await act(async () => void hook.current().chooseFirstPerson(SMITH));
    await wait();
    await reply(fake, "ui_setting_get", lastView);
    await wait();
    await reply(fake, "get_person", { id: 4 });
    await wait();
    // The user's preferences come back last of all, and the restored view stands.
    await act(async () => void hook.current().preferencesLoaded());
    await reply(fake, "ui_setting_get", lastView);
    await reply(fake, "get_person", { id: 4 });
    await wait();
    expect([hook.current().workspace, hook.current().selectedPersonId]).toEqual(["sources", 4]);
    expect(written).toEqual([]);
  });

  it("lets a click made before the last view is read win, restoring only the person", async () => {
    const { fake, hook, run } = await start({ "general.defaultWorkspace": "last" });
    await act(async () => void hook.current().chooseFirstPerson(SMITH));
    await run((nav) => nav.showWorkspace("places"));
    await reply(fake, "ui_setting_get", lastView);
    await reply(fake, "get_person", { id: 4 });
    expect([hook.current().workspace, hook.current().selectedPersonId]).toEqual(["places", 4]);
  });

  it.each([
    ["a last view of Migration", '{"workspace":"migration","personId":4}', false],
    ["a person who is gone", lastView, true],
  ])("ignores %s and selects the home person", async (_, text, personGone) => {
    const { fake, hook } = await start({ "general.defaultWorkspace": "plan" });
    await act(async () => void hook.current().chooseFirstPerson(SMITH));
    await reply(fake, "ui_setting_get", text);
    if (personGone) await reply(fake, "get_person", "No person 4", true);
    await reply(fake, "home_person", 6);
    expect([hook.current().workspace, hook.current().selectedPersonId]).toEqual(["plan", 6]);
  });

  it("keeps the workspace and selects nobody in a tree without people", async () => {
    const { fake, hook, run } = await start({ "general.defaultWorkspace": "last" });
    await run((nav) => nav.showWorkspace("sources"));
    await act(async () => void hook.current().chooseFirstPerson({ ...SMITH, stats: { persons: 0 } }));
    expect([hook.current().workspace, hook.current().selectedPersonId, fake.calls.length]).toEqual(["sources", null, 0]);
  });

  it("takes the first listed person without a home person", async () => {
    const { fake, hook } = await start();
    await act(async () => void hook.current().chooseFirstPerson(SMITH));
    await reply(fake, "ui_setting_get", null);
    await reply(fake, "home_person", null);
    const call = await reply(fake, "list_persons", [{ id: 11 }]);
    expect(call.args).toEqual({ query: "", limit: 1, offset: 0 });
    expect(hook.current().selectedPersonId).toBe(11);
  });

  it("reconsiders the workspace once the user's preferences arrive", async () => {
    const { fake, hook } = await start({ "general.defaultWorkspace": "last" });
    await act(async () => void hook.current().chooseFirstPerson(SMITH));
    await reply(fake, "ui_setting_get", null);
    await reply(fake, "home_person", 6);
    expect(hook.current().workspace).toBe("people");
    const { setPreferences } = await import("../prefs/settingsStore");
    await act(async () => {
      await setPreferences({ "general.defaultWorkspace": "publish" });
      fake.calls.splice(0);
      await hook.current().preferencesLoaded();
    });
    expect(hook.current().workspace).toBe("publish");
  });
});
