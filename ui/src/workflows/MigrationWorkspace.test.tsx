// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, user } from "../testing/render";
import { currentStep, recordsSentence, type MigrationPreview } from "./migration";

afterEach(cleanUpPage);

const COUNTS = { individuals: 3010, families: 1, sources: 2, media: 0, notes: 1, errors: [] };

const preview = (more: Partial<MigrationPreview> = {}): MigrationPreview => ({
  source_path: "/in/Royal Family.ged",
  source_format: { kind: "gedcom", version: "5.5.1" },
  file_size: 1234567,
  sha256: "ab12",
  readable: true,
  warnings: [],
  recommendations: [],
  records: COUNTS,
  ...more,
});

const RESULT = {
  tree: { path: "/docs/Kivora/Royal Family/Royal Family.kvr", name: "Royal Family" },
  report: { source_path: "/in/Royal Family.ged", source_format: { kind: "gedcom" }, source_sha256: "ab12", import: { ...COUNTS, errors: ["line 9: odd tag"] }, message: "GEDCOM import: 3010 people." },
  validation: "SQLite integrity, foreign keys, imported person/family counts, and unchanged source SHA-256 verified.",
};

describe("the migration's steps and counts", () => {
  it.each([
    ["", null, null, 0],
    ["  ", null, null, 0],
    ["/in/a.ged", null, null, 1],
    ["/in/a.ged", preview(), null, 2],
    ["", preview(), RESULT, 3],
  ])("source %j, preview %#: step %i", (source, shown, result, step) => {
    expect(currentStep(source, shown, result as never)).toBe(step);
  });

  it("writes the counts with their nouns, the import's after it, and says when there are none", () => {
    expect(recordsSentence(preview(), null)).toBe(
      "Royal Family.ged: The file holds 3,010 people, 1 family, 2 sources, 0 media items and 1 note.",
    );
    expect(recordsSentence(preview(), { ...COUNTS, individuals: 1, media: 1 })).toBe(
      "Royal Family.ged: Imported 1 person, 1 family, 2 sources, 1 media item and 1 note.",
    );
    expect(recordsSentence(preview({ records: null }), null)).toBe("Royal Family.ged: Readable; no record counts are available for this file.");
    expect(recordsSentence(preview({ readable: false }), null)).toBe("Royal Family.ged: Records unavailable.");
  });
});

async function openWorkspace(look = "modern") {
  localStorage.setItem("kivora-preferences", JSON.stringify({ "general.interface": look }));
  const fake = installFakeShell();
  const { MigrationWorkspace } = await import("./MigrationWorkspace");
  const opened = vi.fn();
  const { container } = await renderUi(<MigrationWorkspace onOpened={opened} />);
  const field = (label: string) => [...container.querySelectorAll("label")].find((l) => l.textContent?.startsWith(label))!.querySelector("input")!;
  const step = () => container.querySelector(".migration-steps [aria-current=step]")?.textContent;
  return { fake, container, opened, field, step };
}

describe("the Migration workspace", () => {
  it("previews a typed source, names the destination after it and imports with the preview's path and hash", async () => {
    const { fake, container, opened, field, step } = await openWorkspace();
    expect(step()).toBe("Format");
    await user(() => changeValue(field("Source file"), "  /in/Royal Family.ged "));
    expect(step()).toBe("File");
    await user(() => byText<HTMLButtonElement>(container, "button", "Detect format and preview").click());
    expect(container.textContent).toContain("Working… Large files may take a moment. Keep this window open.");
    expect((await reply(fake, "migration_preview", preview())).args).toEqual({ path: "/in/Royal Family.ged" });
    expect(fake.calls.some((call) => call.command === "archive_info")).toBe(false);
    expect(step()).toBe("Preview");
    expect(container.textContent).toContain("GEDCOM 5.5.1");
    expect(container.textContent).toContain("1,234,567 bytes");
    expect((await reply(fake, "default_tree_path", "/docs/Kivora/Royal Family/Royal Family.kvr")).args).toEqual({ name: "Royal Family" });
    expect(field("New .kvr destination").value).toBe("/docs/Kivora/Royal Family/Royal Family.kvr");
    await user(() => byText<HTMLButtonElement>(container, "button", "Import, validate, and open tree").click());
    expect((await reply(fake, "migration_create", RESULT)).args).toEqual({
      path: "/in/Royal Family.ged",
      destPath: "/docs/Kivora/Royal Family/Royal Family.kvr",
      expectedSha256: "ab12",
    });
    expect(opened).toHaveBeenCalledTimes(1);
    expect(step()).toBe("Import");
    const shown = container.querySelector(".migration-result")!.textContent;
    for (const text of ["Migration complete", RESULT.report.message, RESULT.validation, `Active document: ${RESULT.tree.path}`, "Warnings (1)", "line 9: odd tag"]) {
      expect(shown).toContain(text);
    }
    expect(container.querySelector(".migration-import")).toBeNull();
    // Editing the source again clears the preview and the result.
    await user(() => changeValue(field("Source file"), "/in/other.ged"));
    expect(container.querySelector(".migration-preview, .migration-result")).toBeNull();
    expect(step()).toBe("File");
  });

  it("explains a file it cannot import and offers no import for it", async () => {
    const { fake, container, field } = await openWorkspace();
    await user(() => changeValue(field("Source file"), "/in/Smith.ftm"));
    await user(() => byText<HTMLButtonElement>(container, "button", "Detect format and preview").click());
    const refused = preview({ source_path: "/in/Smith.ftm", source_format: { kind: "ftm_tree" }, readable: false, records: null, warnings: ["This is a Family Tree Maker tree file."], recommendations: ["Export GEDCOM from Family Tree Maker first."] });
    await reply(fake, "migration_preview", refused);
    expect(container.querySelector(".migration-records")?.textContent).toBe("Smith.ftm: Records unavailable.");
    expect(container.querySelector(".migration-preview .warning")?.textContent).toBe("This is a Family Tree Maker tree file.");
    expect(container.textContent).toContain("Family Tree Maker tree file");
    expect(container.textContent).toContain("Export GEDCOM from Family Tree Maker first.");
    expect(container.querySelector(".migration-import")).toBeNull();
    expect(fake.calls.map((call) => call.command)).toEqual([]);
  });

  it("lists an archive's entries on its previewed path and keeps a destination the user edited", async () => {
    const { fake, container, field } = await openWorkspace("classic");
    await user(() => changeValue(field("Source file"), "/in/backup.zip"));
    await user(() => byText<HTMLButtonElement>(container, "button", "Detect format and preview").click());
    const archive = preview({ source_path: "/real/backup.zip", source_format: { kind: "archive", entry_count: 1, has_ftm: false, has_gedcom: true } });
    await reply(fake, "migration_preview", archive);
    const listing = { entry_count: 1, entries: [{ name: "tree.ged", method: 12, crc32: 0xbeef, compressed_size: 5, uncompressed_size: 2048 }], notes: ["entry tree.ged uses unsupported method 12"] };
    expect((await reply(fake, "archive_info", listing)).args).toEqual({ path: "/real/backup.zip" });
    expect(container.querySelector(".migration-archive summary")?.textContent).toBe("Archive entries (1)");
    expect(container.querySelector(".migration-archive tbody")?.textContent).toBe("tree.ged2,04812 / 0000beef");
    expect(container.textContent).toContain("Parsed preview");
    expect(container.textContent).toContain("ZIP archive");
    await user(() => changeValue(field("New .kvr destination"), "/mine.kvr"));
    await reply(fake, "default_tree_path", "/late/suggestion.kvr");
    expect(field("New .kvr destination").value).toBe("/mine.kvr");
    await user(() => byText<HTMLButtonElement>(container, "button", "Import, validate, and open tree").click());
    await reply(fake, "migration_create", "unsupported format: Destination already exists. Choose a new .kvr path.", true);
    expect(container.querySelector("[role=alert]")?.textContent).toContain("Destination already exists");
    expect(container.querySelector(".migration-preview")).not.toBeNull();
  });
});
