import { describe, expect, it } from "vitest";
import { backupNowText, backupText } from "./backups";

const run = { time: 1_767_000_000, ok: true, kind: "auto" as const, reason: "now", path: "/b/a.kvrb", error: null, pruned: [] };

describe("the backup texts", () => {
  it("names the kind and time of a run, its failure, and no run at all", () => {
    expect(backupText(run)).toMatch(/^Automatic backup .*\b2025\b/);
    expect(backupText({ ...run, kind: "manual", ok: false, error: "disk full" })).toMatch(/^Backup .* failed: disk full$/);
    expect(backupText(null)).toBe("Never backed up.");
    expect(backupText({ ...run, error: "could not remove old.kvrb" })).toMatch(/^Automatic backup .*\(could not remove old\.kvrb\)$/);
  });

  it("says where Back Up Now wrote, or what went wrong", () => {
    expect(backupNowText(run)).toBe("Backed up to /b/a.kvrb");
    expect(backupNowText({ ...run, ok: false, path: null, error: "no tree" })).toMatch(/^Automatic backup .* failed: no tree$/);
  });
});
