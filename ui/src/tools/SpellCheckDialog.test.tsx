// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, pending, reply } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, until, user } from "../testing/render";
import { afterChange, languageName, type Misspelling } from "./spellCheck";

afterEach(cleanUpPage);

// A finding of `word` at its first place in `text` at or after `from`, counted in UTF-16 units.
function found(text: string, word: string, from = 0, field = "note", id = 1): Misspelling {
  const start = text.indexOf(word, from);
  return { field, id, start, end: start + word.length, word, text, found_in: `Found in the Person note for Ann Lee` };
}

describe("the findings after a change", () => {
  // An emoji is two UTF-16 units: the offsets count them as JavaScript strings do.
  const text = "😀 Teh famly livd in Kënt, teh end";
  it.each([
    ["a shorter word moves the later findings back", "famly", "kin", text, "😀 Teh kin livd in Kënt, teh end"],
    ["a longer word moves them on", "livd", "lived", text, "😀 Teh famly lived in Kënt, teh end"],
    ["a word of two-unit characters counts its units", "Teh", "😀😀", text, "😀 😀😀 famly livd in Kënt, teh end"],
  ])("%s", (_, word, replacement, before, after) => {
    const findings = [found(before, word), ...["Teh", "famly", "livd", "teh"].filter((each) => each !== word).map((each) => found(before, each)), found("Other text", "Other", 0, "note", 2)];
    const next = afterChange(findings, replacement, after);
    // Each later finding of the changed text still marks its word in the new text.
    for (const finding of next) expect(finding.text.slice(finding.start, finding.end)).toBe(finding.word);
    expect(next.filter((finding) => finding.id === 1).every((finding) => finding.text === after)).toBe(true);
    expect(next.at(-1)).toEqual(findings.at(-1));
    // A finding before the changed word keeps its offsets.
    const earlier = findings.slice(1).filter((finding) => finding.id === 1 && finding.end <= findings[0].start);
    for (const finding of earlier) expect(next.find((each) => each.word === finding.word)).toMatchObject({ start: finding.start, end: finding.end });
  });

  it.each([
    ["en_US", "American English"],
    ["xx_YY", "xx_YY"],
  ])("names the language %s as %s", (identifier, name) => {
    expect(languageName(identifier, "en")).toBe(name);
  });
});

describe("Spell Check", () => {
  const NOTE = "Teh famly lived in Kent with teh dogs.";
  const findings = [found(NOTE, "Teh"), found(NOTE, "famly"), found(NOTE, "teh"), found("A mesage", "mesage", 0, "task", 9)];

  async function open() {
    const fake = installFakeShell();
    const done = vi.fn();
    const closed = vi.fn();
    const { SpellCheckDialog } = await import("./SpellCheckDialog");
    await renderUi(<SpellCheckDialog revision={1} onClose={closed} onDone={done} onPerson={() => {}} />);
    const dialog = document.querySelector<HTMLElement>("dialog")!;
    await reply(fake, "spell_languages", { available: true, languages: ["en_GB", "en_US"], current: "en_US" });
    return { fake, dialog, done, closed };
  }
  const replacementField = (dialog: HTMLElement) => byText(dialog, "label", "Replace with").querySelector("input")!;
  const marked = (dialog: HTMLElement) => dialog.querySelector(".spell-check-text mark")?.textContent;

  it("scans the checked areas, changes a word, shifts what follows and reports the corrections", async () => {
    const { fake, dialog, done, closed } = await open();
    const begin = byText<HTMLButtonElement>(dialog, "button", "Begin Checking…");
    const boxes = [...dialog.querySelectorAll<HTMLInputElement>("fieldset input[type=checkbox]")];
    for (const box of boxes) await user(() => box.click());
    expect(begin.disabled).toBe(true);
    await user(() => boxes[1].click());
    await user(() => boxes[3].click());
    await user(() => begin.click());
    expect((await reply(fake, "spell_check_scan", findings)).args).toEqual({ areas: ["notes", "tasks"], language: "en_US" });

    expect(marked(dialog)).toBe("Teh");
    expect((await reply(fake, "spell_suggestions", ["The", "Ten"])).args).toEqual({ text: NOTE, start: 0, end: 3, language: "en_US" });
    expect(replacementField(dialog).value).toBe("The");
    await user(() => byText(dialog, "button", "Change").click());
    const changed = NOTE.replace("Teh", "The");
    expect((await reply(fake, "spell_check_change", changed)).args).toEqual({ field: "note", id: 1, start: 0, end: 3, word: "Teh", replacement: "The" });

    // The next finding of the same note, in the changed text.
    expect(marked(dialog)).toBe("famly");
    await reply(fake, "spell_suggestions", []);
    expect(replacementField(dialog).value).toBe("famly");
    await user(() => changeValue(replacementField(dialog), "fammily"));
    await user(() => byText(dialog, "button", "Change").click());
    const twice = changed.replace("famly", "fammily");
    await reply(fake, "spell_check_change", twice);

    // "teh" moved on by the one unit "fammily" added.
    expect(marked(dialog)).toBe("teh");
    expect(pending(fake, "spell_suggestions").args).toMatchObject({ text: twice, start: twice.indexOf("teh"), end: twice.indexOf("teh") + 3 });
    await user(() => byText(dialog, "button", "Find Next").click());
    expect(marked(dialog)).toBe("mesage");
    await user(() => byText(dialog, "button", "Ignore").click());

    expect(dialog.querySelector("[role=alert]")?.textContent).toContain("Spell check complete.");
    await user(() => byText(dialog, "[role=alert] button", "OK").click());
    expect(done.mock.calls).toEqual([["Corrected 2 spellings."]]);
    expect(closed).toHaveBeenCalledTimes(1);
  });

  it("drops every finding of an ignored or learned word, and of the word on a new scan", async () => {
    const { fake, dialog, done } = await open();
    await user(() => byText(dialog, "button", "Begin Checking…").click());
    expect((await reply(fake, "spell_check_scan", findings)).args.areas).toEqual(["facts", "notes", "media", "tasks", "sources"]);
    await user(() => byText(dialog, "button", "Learn").click());
    expect((await reply(fake, "spell_learn", null)).args).toEqual({ word: "Teh", language: "en_US" });
    expect(marked(dialog)).toBe("famly");
    await user(() => byText(dialog, "button", "Ignore").click());
    expect(marked(dialog)).toBe("teh");

    // Another language scans again, leaving out the words set aside.
    await user(() => changeValue(dialog.querySelector<HTMLSelectElement>(".spell-check-language select")!, "en_GB"));
    expect((await reply(fake, "spell_check_scan", findings)).args.language).toBe("en_GB");
    await until(() => marked(dialog) === "teh");
    await user(() => byText(dialog, ".dialog-footer button", "Close").click());
    expect(done).not.toHaveBeenCalled();
  });

  it("keeps a replacement typed before the suggestions came", async () => {
    const { fake, dialog } = await open();
    await user(() => byText(dialog, "button", "Begin Checking…").click());
    await reply(fake, "spell_check_scan", findings.slice(1, 2));
    await user(() => changeValue(replacementField(dialog), "family"));
    await reply(fake, "spell_suggestions", ["flamy", "family"]);
    expect(replacementField(dialog).value).toBe("family");
    await user(() => byText(dialog, "button", "Change").click());
    expect(pending(fake, "spell_check_change").args).toMatchObject({ word: "famly", replacement: "family" });
  });

  it("shows a refused change and keeps the finding", async () => {
    const { fake, dialog, done } = await open();
    await user(() => byText(dialog, "button", "Begin Checking…").click());
    await reply(fake, "spell_check_scan", findings.slice(0, 1));
    await reply(fake, "spell_suggestions", ["The"]);
    await user(() => byText(dialog, "button", "Change").click());
    await reply(fake, "spell_check_change", "The text changed after it was checked. Check spelling again.", true);
    expect(dialog.textContent).toContain("The text changed after it was checked. Check spelling again.");
    expect(marked(dialog)).toBe("Teh");
    await user(() => byText(dialog, ".dialog-footer button", "Close").click());
    expect(done).not.toHaveBeenCalled();
  });
});
