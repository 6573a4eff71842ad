import { beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";

const fake: FakeShell = installFakeShell();
const { SAVED_BOOKS, SAVED_CHARTS, SAVED_REPORTS, CHART_TEMPLATES, changeSavedList } = await import("./savedLists");

let stored: Map<string, string>;
let writes: Record<string, unknown>[];

beforeEach(() => {
  stored = new Map();
  writes = [];
  fake.answer("ui_setting_get", ({ name }) => stored.get(String(name)) ?? null);
  fake.answer("ui_setting_set", (args) => {
    writes.push(args);
    if (typeof args.value === "string") stored.set(String(args.name), args.value);
    else stored.delete(String(args.name));
    return null;
  });
});

describe.each([SAVED_REPORTS, SAVED_CHARTS, CHART_TEMPLATES, SAVED_BOOKS])("the saved list %s", (name) => {
  it("replaces an entry by id and keeps what another view saved meanwhile", async () => {
    stored.set(name, JSON.stringify([{ id: "a", name: "A" }, { id: "future", kind: "unknownKind", name: "F" }]));
    await changeSavedList(name, { put: { id: "b", name: "B" } });
    // Another window adds "c" before this one updates "a".
    stored.set(name, JSON.stringify([...JSON.parse(stored.get(name)!), { id: "c", name: "C" }]));
    await changeSavedList(name, { put: { id: "a", name: "A2" } });
    expect(JSON.parse(stored.get(name)!)).toEqual([
      { id: "a", name: "A2" },
      { id: "future", kind: "unknownKind", name: "F" },
      { id: "b", name: "B" },
      { id: "c", name: "C" },
    ]);
  });

  it("removes by id from the list just read, and stores null once it is empty", async () => {
    stored.set(name, JSON.stringify([{ id: "a", name: "A" }, { name: "Unnamed id" }]));
    await changeSavedList(name, { remove: "Unnamed id" });
    expect(JSON.parse(stored.get(name)!)).toEqual([{ id: "a", name: "A" }]);
    await changeSavedList(name, { remove: "a" });
    expect(writes.at(-1)).toEqual({ name });
    expect(stored.has(name)).toBe(false);
  });

  it("refuses with the read's text and writes nothing when the list cannot be read", async () => {
    stored.set(name, JSON.stringify([{ id: "a", name: "A" }]));
    fake.answer("ui_setting_get", () => {
      throw "database is locked";
    });
    await expect(changeSavedList(name, { put: { id: "b", name: "B" } })).rejects.toBe("database is locked");
    await expect(changeSavedList(name, { remove: "a" })).rejects.toBe("database is locked");
    expect(writes).toEqual([]);
  });
});
