// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act } from "react";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { renderHook } from "../testing/render";

type Store = typeof import("./settingsStore");

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetModules();
});

// A fresh page: the store reads local storage when it loads.
async function load(local: Record<string, string> = {}, withShell = false): Promise<[Store, FakeShell | undefined]> {
  for (const [key, value] of Object.entries(local)) localStorage.setItem(key, value);
  const fake = withShell ? installFakeShell() : undefined;
  return [await import("./settingsStore"), fake];
}

function sent(fake: FakeShell): [string, unknown][] {
  return fake.calls.map((call) => [call.command, call.args]);
}

// Answers the fake's commands as a back end that stores everything would.
function answerAll(fake: FakeShell, preferences: Record<string, unknown> = {}): Record<string, unknown> {
  const settings: Record<string, unknown> = {};
  fake.answer("user_preferences", () => preferences);
  fake.answer("set_user_preferences", () => null);
  fake.answer("ui_setting_set", (args) => {
    settings[args.name as string] = args.value;
    return null;
  });
  fake.answer("ui_setting_get", (args) => settings[args.name as string] ?? null);
  return settings;
}

describe("reading", () => {
  it("reads every key as its default with an empty mirror and no back end, and an invalid value too", async () => {
    const [store] = await load({ "kivora-preferences": '{"general.theme":"purple","warnings.maxAge":150}' });
    expect(store.PREFERENCE_KEYS).toHaveLength(52);
    const all = store.allPreferences();
    expect(all["general.theme"]).toBe("system");
    expect(all["warnings.maxAge"]).toBe(150);
    expect(all["dates.doubleDateCutoff"]).toBe(1752);
    expect(store.preferenceScope("places.homeCountry")).toBe("tree");
    expect(store.preferenceRange("warnings.minParentAge")).toEqual([5, 30]);
    expect(store.preferenceChoices("backup.keep")).toEqual([]);
  });

  it.each([
    ["warnings.maxAge", 79, false],
    ["warnings.maxAge", 120.5, false],
    ["warnings.maxAge", 200, true],
    ["backup.keep", 2.5, true],
    ["backup.keep", -1, false],
    ["backup.keep", Number.POSITIVE_INFINITY, false],
    ["backup.auto", "true", false],
    ["general.theme", "Dark", false],
    ["places.homeCountry", "", true],
    ["general.theme", null, false],
    ["no.such", 1, false],
  ])("%s = %s is valid: %s", async (key, value, valid) => {
    const [store] = await load();
    expect(store.isValidPreference(key, value)).toBe(valid);
  });

  it("takes over the former product's keys once", async () => {
    const [store] = await load({ "osmerine-theme": "dark", "osmerine-date-input": "mdy", "osmerine-date-warnings": "off" });
    expect(store.getPreference("general.theme")).toBe("dark");
    expect(store.getPreference("general.interface")).toBe("classic");
    expect(store.getPreference("dates.inputOrder")).toBe("mdy");
    expect(store.getPreference("warnings.unlikelyDates")).toBe(false);
    expect(localStorage.getItem("osmerine-theme")).toBeNull();
    expect(JSON.parse(localStorage.getItem("kivora-preferences")!)).toMatchObject({ "general.theme": "dark" });
    expect(localStorage.getItem("kivora-date-input")).toBe("mdy");
    expect(localStorage.getItem("kivora-date-warnings")).toBe("off");
    expect(store.readLocalValue(localStorage, "kivora-panels")).toBeUndefined();
    localStorage.setItem("osmerine-panels", "wide");
    expect(store.readLocalValue(localStorage, "kivora-panels")).toBe("wide");
    expect(store.readLocalValue(null, "kivora-panels")).toBeUndefined();
  });

  it("names media by caption or file name", async () => {
    const [store] = await load();
    const item = { caption: " ", file_name: "photos\\1900/wedding.jpg" };
    expect(store.mediaDisplayName(item, true)).toBe("wedding.jpg");
    expect(store.mediaDisplayName(item, false)).toBe("photos\\1900/wedding.jpg");
    expect(store.mediaDisplayName({ caption: " Wedding ", file_name: "a/" }, true)).toBe("Wedding");
    expect(store.mediaDisplayName({ caption: null, file_name: "a/" }, true)).toBe("a/");
  });
});

describe("setPreferences", () => {
  it("sends the user keys at once, a default as null except theme and look, tree keys one by one", async () => {
    const [store, fake] = await load({}, true);
    const settings = answerAll(fake!);
    await store.setPreferences({
      "general.theme": "system",
      "general.interface": "modern",
      "general.interfaceDensity": "comfortable",
      "dates.monthStyle": "March",
      "dates.doubleDateCutoff": 1582,
      "places.homeCountry": "",
    });
    expect(fake!.calls).toHaveLength(0);
    expect(settings).toEqual({ "pref.dates.doubleDateCutoff": "1582", "pref.places.homeCountry": null });
    expect(store.getPreference("dates.monthStyle")).toBe("March");
    expect(store.getPreference("dates.doubleDateCutoff")).toBe(1582);
    store.clearTreePreferences();
    expect(store.getPreference("dates.doubleDateCutoff")).toBe(1752);
    await store.loadTreePreferences();
    expect(store.getPreference("dates.doubleDateCutoff")).toBe(1582);
    expect(JSON.parse(localStorage.getItem("kivora-preferences")!)).toEqual({
      "general.theme": "system",
      "general.interface": "modern",
      "dates.monthStyle": "March",
    });
  });

  it("records what it sends, in order", async () => {
    const [store, fake] = await load({}, true);
    const order: [string, unknown][] = [];
    for (const command of ["set_user_preferences", "ui_setting_set"]) {
      fake!.answer(command, (args) => {
        order.push([command, args]);
        return null;
      });
    }
    await store.setPreferences({ "general.theme": "system", "general.interfaceDensity": "comfortable", "dates.doubleDateCutoff": 1582 });
    expect(order).toEqual([
      ["set_user_preferences", { values: { "general.theme": "system", "general.interfaceDensity": null } }],
      ["ui_setting_set", { name: "pref.dates.doubleDateCutoff", value: "1582" }],
    ]);
  });

  it.each([
    [{ "backup.auto": false, "warnings.maxAge": 79 }, "Invalid value for warnings.maxAge"],
    [{ "backup.auto": false, "warnings.maxAge": 120.5 }, "Invalid value for warnings.maxAge"],
    [{ "backup.auto": false, "general.colour": "red" }, "Unknown preference: general.colour"],
  ])("refuses %j before sending anything", async (values, message) => {
    const [store, fake] = await load({}, true);
    await expect(store.setPreferences(values)).rejects.toThrow(message);
    expect(sent(fake!)).toEqual([]);
    expect(store.getPreference("backup.auto")).toBe(true);
  });

  it("leaves memory unchanged when the back end refuses", async () => {
    const [store, fake] = await load({}, true);
    fake!.answer("set_user_preferences", () => {
      throw "Could not save the preferences.";
    });
    await expect(store.setPreferences({ "general.theme": "dark" })).rejects.toBe("Could not save the preferences.");
    expect(store.getPreference("general.theme")).toBe("system");
  });

  it("works within the page without a back end", async () => {
    const [store] = await load();
    await store.setPreferences({ "general.theme": "sepia" });
    expect(store.getPreference("general.theme")).toBe("sepia");
    expect(JSON.parse(localStorage.getItem("kivora-preferences")!)).toEqual({ "general.theme": "sepia" });
  });
});

describe("usePreference", () => {
  it("follows every change and writes its one key", async () => {
    const [store] = await load();
    const hook = await renderHook(() => [store.usePreference("general.theme"), store.usePreferencesVersion()] as const, {});
    const [[theme, setTheme], version] = hook.current();
    expect(theme).toBe("system");
    await act(() => setTheme("slate"));
    expect(hook.current()[0][0]).toBe("slate");
    await act(async () => store.clearTreePreferences());
    expect(hook.current()[1]).toBe(version + 2);
    await hook.unmount();
  });
});

describe("loading", () => {
  it("keeps the page's own keys the back end lacks and sends them", async () => {
    const [store, fake] = await load(
      { "kivora-preferences": '{"general.interface":"classic","general.theme":"dark","backup.keep":9}' },
      true,
    );
    const written: unknown[] = [];
    fake!.answer("user_preferences", () => ({ "general.theme": "light", "backup.keep": 3 }));
    fake!.answer("set_user_preferences", (args) => written.push(args));
    await store.loadUserPreferences();
    expect(written).toEqual([{ values: { "general.interface": "classic" } }]);
    expect(store.getPreference("general.interface")).toBe("classic");
    expect(store.getPreference("general.theme")).toBe("light");
    expect(store.getPreference("backup.keep")).toBe(3);
  });

  it("drops a tree load overtaken by a newer one or by closing the tree", async () => {
    const [store, fake] = await load({}, true);
    const first = store.loadTreePreferences();
    const second = store.loadTreePreferences();
    const reply = async (index: number, value: string) => {
      await vi.waitFor(() => expect(fake!.calls.length).toBeGreaterThan(index));
      fake!.calls[index].resolve(value);
    };
    // Each load asks for the cutoff first; the newer tree answers first.
    await reply(1, "1600");
    await reply(2, '"Norway"');
    await second;
    await reply(0, "1700");
    await reply(3, '"Sweden"');
    await first;
    expect(store.getPreference("dates.doubleDateCutoff")).toBe(1600);
    expect(store.getPreference("places.homeCountry")).toBe("Norway");

    const late = store.loadTreePreferences();
    store.clearTreePreferences();
    await reply(4, "1500");
    await reply(5, '"Iceland"');
    await late;
    expect(store.getPreference("dates.doubleDateCutoff")).toBe(1752);
  });

  it("leaves out tree values that fail or are not JSON", async () => {
    const [store, fake] = await load({}, true);
    fake!.answer("ui_setting_get", (args) => {
      if (args.name === "pref.places.homeCountry") return "not json";
      throw "no tree is open";
    });
    await store.loadTreePreferences();
    expect(store.getPreference("places.homeCountry")).toBe("");
    expect(store.getPreference("dates.doubleDateCutoff")).toBe(1752);
  });
});
