import { describe, expect, it } from "vitest";
import { emptyText, formatSize, formatTime, lastOpenedText, visibleEntries, type BrowserEntry } from "./treeBrowser";

function entry(name: string, changes: Partial<BrowserEntry> = {}): BrowserEntry {
  return {
    path: `/trees/${name}.kvr`,
    name,
    folder: "/trees",
    exists: true,
    size: 100,
    modified: 1000,
    opened_at: null,
    recent: false,
    open: false,
    ...changes,
  };
}

// The reply's order: recent trees first (as the recent list has them), then the library's.
const ENTRIES = [
  entry("Smith", { recent: true, opened_at: 500, size: 4096 }),
  entry("Zeta", { recent: true, opened_at: 900, size: null, exists: false }),
  entry("Ärger", { size: 70_000, modified: 2000 }),
  entry("Brown", { size: 10, modified: null, path: "/archive/old-family.kvr" }),
];

const names = (shown: BrowserEntry[]) => shown.map((shownEntry) => shownEntry.name);

describe("the tree browser's list", () => {
  it.each([
    ["recent", "", "opened", ["Smith", "Zeta"]],
    ["all", "", "opened", ["Ärger", "Zeta", "Smith", "Brown"]],
    ["all", "", "name", ["Ärger", "Brown", "Smith", "Zeta"]],
    ["all", "", "size", ["Ärger", "Smith", "Brown", "Zeta"]],
    ["recent", "", "size", ["Smith", "Zeta"]],
    ["all", "  SMI ", "opened", ["Smith"]],
    ["all", "archive", "name", ["Brown"]],
    ["recent", "brown", "opened", []],
  ] as const)("on %s with %j sorted by %s lists %j", (tab, search, sort, expected) => {
    expect(names(visibleEntries(ENTRIES, tab, search, sort))).toEqual(expected);
  });

  it("leaves the reply as it came", () => {
    const before = names(ENTRIES);
    visibleEntries(ENTRIES, "all", "", "name");
    expect(names(ENTRIES)).toEqual(before);
  });

  it.each([
    ["recent", "x", [], "No trees match."],
    ["recent", "", ["gone"], "No recent trees."],
    ["all", "", ["gone"], "No trees could be listed; see the problem above."],
    ["all", " ", [], "No trees found."],
  ] as const)("an empty %s tab searched for %j with problems %j reads %j", (tab, search, problems, text) => {
    expect(emptyText(tab, search, problems)).toBe(text);
  });
});

describe("the tree browser's formats", () => {
  it.each([
    [null, "—"],
    [0, "0 bytes"],
    [1023, "1023 bytes"],
    [1024, "1 KB"],
    [1535, "1 KB"],
    [1536, "2 KB"],
    [1_048_575, "1,024 KB"],
    [1_048_576, "1.0 MB"],
    [5_347_738, "5.1 MB"],
  ])("a size of %j reads %j", (size, text) => {
    expect(formatSize(size, "en-US")).toBe(text);
  });

  it("writes times as a medium date with a short time, and a missing one as a dash", () => {
    const seconds = Date.UTC(2024, 2, 5, 12, 0) / 1000;
    expect(formatTime(seconds, "en-US")).toBe(new Date(seconds * 1000).toLocaleString("en-US", { dateStyle: "medium", timeStyle: "short" }));
    expect(formatTime(seconds, "en-US")).toMatch(/^Mar 5, 2024, /);
    expect(formatTime(null)).toBe("—");
    expect(formatTime(Number.NaN)).toBe("—");
    expect(formatTime(1e20)).toBe("—");
  });

  it.each([
    [entry("a", { opened_at: 0 }), /1970|1969/],
    [entry("b"), /^Not opened in Kivora$/],
    [entry("c", { exists: false }), /^—$/],
  ])("last opened reads %#", (shown, text) => {
    expect(lastOpenedText(shown, "en-US")).toMatch(text);
  });
});
