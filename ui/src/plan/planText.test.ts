import { describe, expect, it } from "vitest";
import type { BackupRecord } from "../backend/records";
import {
  backupHealth,
  backupToShow,
  continueWith,
  countLine,
  countsSentence,
  fileSizeText,
  leadSentence,
  classicPersonText,
  personDates,
  settingsLine,
  unverifiedLine,
  type BackupStatus,
} from "./planText";

const NOW = 1_767_000_000;
const DAY = 24 * 3600;
const ok = (ageDays: number): BackupRecord => ({ time: NOW - ageDays * DAY, ok: true, kind: "auto", reason: "now", path: "/b/x.kvrb", error: null, pruned: [] });
const prefs = { enabled: true, on_close: true, interval_minutes: 0, after_edits: 0, keep: 10 };
const status = (over: Partial<BackupStatus> = {}): BackupStatus => ({
  prefs,
  folder: "/b",
  last: null,
  last_success: null,
  auto_backups: [],
  unverified_backups: [],
  ...over,
});
const stats = (over: Record<string, number>) => ({ persons: 0, marriages: 0, facts: 0, master_sources: 0, citations: 0, places: 0, media: 0, ...over });

describe("the tree's counts", () => {
  it.each([
    [stats({}), "No one has been added to this tree yet."],
    [
      stats({ persons: 1, marriages: 1, facts: 1, master_sources: 1, citations: 1, places: 1, media: 1 }),
      "1 person, 1 marriage and 1 fact, with 1 source, 1 citation, 1 place and 1 media item.",
    ],
    [
      stats({ persons: 3021, marriages: 2, facts: 5, master_sources: 0, citations: 4 }),
      "3,021 people, 2 marriages and 5 facts, with 0 sources and 4 citations.",
    ],
    [stats({ persons: 2, places: 7 }), "2 people, 0 marriages and 0 facts, with 0 sources, 0 citations and 7 places."],
  ])("%j reads %s", (given, text) => {
    expect(countsSentence(given)).toBe(text);
  });
});

describe("the lead sentence and the backup state", () => {
  const people = stats({ persons: 1 });
  it.each([
    ["six days old", status({ last: ok(6), last_success: ok(6) }), "success", false],
    ["eight days old", status({ last: ok(8), last_success: ok(8) }), "warning", true],
    ["never made", status(), "warning", true],
    ["failed last", status({ last: { ...ok(0), ok: false, error: "disk full" }, last_success: ok(1) }), "danger", true],
  ] as const)("a backup %s is %s", (_what, given, health, warning) => {
    expect(backupHealth(given, NOW)).toBe(health);
    expect(leadSentence(people, null, given, NOW).warning).toBe(warning);
  });

  it("ends with the saved date and the backup phrase, capitalised when it starts", () => {
    const saved = leadSentence(people, "2026-03-04T10:00:00", status(), NOW);
    expect(saved.text).toMatch(/^1 person, .*\. Last saved .*2026; never backed up\.$/);
    expect(leadSentence(people, null, status(), NOW).text).toMatch(/\. Never backed up\.$/);
    expect(leadSentence(people, null, status({ last: ok(2), last_success: ok(2) }), NOW).backup).toMatch(/^Last backed up .*20\d\d$/);
    const failed = status({ last: { ...ok(0), ok: false, error: null } });
    expect(leadSentence(people, "2026-03-04T10:00:00", failed, NOW).backup).toBe("the last backup failed");
  });
});

describe("the backups' lines", () => {
  it.each([
    [prefs, "Automatic backups: when the tree is closed; keeping 10."],
    [{ ...prefs, interval_minutes: 30, after_edits: 50, keep: 5 }, "Automatic backups: when the tree is closed, every 30 minutes, after 50 changes; keeping 5."],
    [{ ...prefs, enabled: false }, "Automatic backups are off (Tools → Options… → General)."],
  ])("settings %j", (given, text) => {
    expect(settingsLine(given)).toBe(text);
  });

  it("counts the backups, the unverified ones apart, with the first reason", () => {
    expect(countLine(status({ auto_backups: ["/b/1"] }))).toBe("Folder: /b · 1 automatic backup");
    const one = status({ auto_backups: ["/b/1", "/b/2"], unverified_backups: [{ path: "/b/3", reason: " hash mismatch. " }] });
    expect(countLine(one)).toBe("Folder: /b · 3 automatic backups (2 verified, 1 not yet verified)");
    expect(unverifiedLine(one)).toBe("1 automatic backup could not be verified and was kept; it will be checked again. Hash mismatch.");
    const two = status({ unverified_backups: [{ path: "/b/3", reason: "" }, { path: "/b/4", reason: "x" }] });
    expect(unverifiedLine(two)).toBe("2 automatic backups could not be verified and were kept; they will be checked again.");
    expect(unverifiedLine(status())).toBeNull();
    expect([backupToShow(one), backupToShow(two), backupToShow(status())]).toEqual(["/b/1", "/b/3", null]);
  });
});

describe("file sizes", () => {
  it.each([
    [0, "0 bytes"],
    [1023, "1023 bytes"],
    [1024, "1 KB"],
    [1536, "2 KB"],
    [1024 * 1024 - 1, "1024 KB"],
    [1024 * 1024, "1.0 MB"],
    [5_400_000, "5.1 MB"],
    [null, "—"],
  ])("%j bytes read %s", (bytes, text) => {
    expect(fileSizeText(bytes)).toBe(text);
  });
});

describe("whom to continue with", () => {
  it("puts the current person first, drops repeats and keeps at most six", () => {
    const recent = [2, 1, 3, 2, 4, 5, 6, 7, 8].map((id) => ({ id }));
    const listed = continueWith(1, recent);
    expect(listed.map((entry) => entry.id)).toEqual([1, 2, 3, 4, 5, 6]);
    expect(listed.filter((entry) => entry.current).map((entry) => entry.id)).toEqual([1]);
    expect(continueWith(null, [{ id: 9 }, { id: 9 }])).toEqual([{ id: 9, current: false }]);
  });
});

describe("a person's dates", () => {
  const fact = (tag: string, display: string) => ({ tag, date: { display } });
  it.each([
    [[fact("BIRT", "1820"), fact("DEAT", "1889"), fact("BIRT", "1821")], "1820–1889"],
    [[fact("BIRT", "1820")], "b. 1820"],
    [[fact("RESI", "1850"), fact("DEAT", "1889")], "d. 1889"],
    [[], ""],
  ])("%j reads %s", (facts, text) => {
    expect(personDates({ id: 1, facts })).toBe(text);
  });

  const ann = [{ given: "Ann", surname: "Lee" }];
  it.each([
    [ann, [fact("BIRT", "1820"), fact("DEAT", "1889")], "Ann Lee (1820 - 1889)"],
    [ann, [fact("BIRT", "1820")], "Ann Lee (1820 - )"],
    [ann, [], "Ann Lee"],
    [[], [fact("DEAT", "1889")], "(unnamed) ( - 1889)"],
  ])("the classic look names %j with %j as %s", (names, facts, text) => {
    expect(classicPersonText({ id: 1, names, facts })).toBe(text);
  });
});
