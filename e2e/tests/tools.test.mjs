// The tool dialogs on a tree made from royal92: the Soundex calculator (by the palette) codes
// "Robert", Find and Replace renames a surname that one undo brings back, Spell Check corrects
// a note, and the date calculator (Ctrl+D) measures the time between two dates in both looks.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { haveRoyal92, royal92, useRoyalApp } from "../records_support.mjs";
import { checkPage, fromPalette, invokeValue, pressOnDisplay, screenshot, until } from "../support.mjs";

if (!haveRoyal92) {
  test("the tool dialogs", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const { app, run, keys, chord, textOf, focus } = useRoyalApp("tools");
  const dialogTitled = (title) => until(async () => (await textOf("dialog[open] .dialog-title")) === title, `the ${title} dialog`);
  const noDialog = () => until(() => run("return document.querySelector('dialog[open]') === null"), "the dialog closed");
  const surnameMatches = async (text) =>
    (await invokeValue(app.driver, "find_replace_preview", { request: { find: text, replace: text, match_case: true, whole_word: true, fields: ["surname"] } })).length;

  async function typeInto(label, text) {
    await until(
      () =>
        run(
          "const field = [...document.querySelectorAll('dialog[open] label')].find((each) => each.textContent.startsWith(arguments[0]))?.querySelector('input'); field?.focus(); return field !== undefined && document.activeElement === field",
          label,
        ),
      `the ${label} field focused`,
    );
    await chord(Key.CONTROL, "a");
    await keys(text);
  }

  test("the Soundex calculator codes Robert as R163", async () => {
    await fromPalette(app, "Soundex Calculator…");
    await dialogTitled("Soundex Calculator");
    await typeInto("Surname", "Robert");
    await until(async () => (await textOf("dialog[open] .soundex-code strong")) === "R163", "the code R163");
    await screenshot(app.driver, "tools_soundex_modern");
    await keys(Key.ESCAPE);
    await noDialog();
    await checkPage(app);
  });

  test("Find and Replace renames a surname, and one undo brings it back", async () => {
    const windsors = await surnameMatches("Windsor");
    assert.ok(windsors > 0, "royal92 has Windsors");
    await fromPalette(app, "Find and Replace…");
    await dialogTitled("Find and Replace");
    await typeInto("Find", "Windsor");
    await typeInto("Replace with", "Windsour");
    await keys(Key.ENTER);
    await until(() => run("return document.querySelectorAll('dialog[open] .find-replace-matches tbody tr').length > 0"), "the matches listed");
    await screenshot(app.driver, "tools_find_replace_modern");
    await focus("dialog[open] .dialog-footer button", "Replace All");
    await keys(Key.ENTER);
    await noDialog();
    await until(async () => (await textOf(".status-bar [role=status]"))?.startsWith("Replaced “Windsor” in "), "the replacement on the status line");
    assert.equal(await surnameMatches("Windsour"), windsors);
    await run("document.activeElement?.blur()");
    pressOnDisplay(app, "ctrl+z");
    await until(async () => (await surnameMatches("Windsor")) === windsors, "the replacement undone");
    assert.equal(await surnameMatches("Windsour"), 0);
  });

  test("Sort All Children By Birth and Compact File report on the status line", async () => {
    const statusLine = () => textOf(".status-bar [role=status]");
    await fromPalette(app, "Sort All Children By Birth…");
    await dialogTitled("Sort All Children By Birth");
    const summary = await until(() => run("const line = document.querySelector('dialog[open] .dialog-body p'); return line && line.textContent !== 'Checking families…' ? line.textContent : null"), "the families checked");
    await screenshot(app.driver, "tools_sort_children_modern");
    if (summary === "All children are already in birth order.") {
      await keys(Key.ESCAPE);
    } else {
      assert.match(summary, /^[\d,]+ famil(y|ies) will be reordered\./);
      await focus("dialog[open] .dialog-footer button", "Sort");
      await keys(Key.ENTER);
      await until(async () => (await statusLine())?.startsWith("Sorted the children of "), "the sort on the status line");
    }
    await noDialog();
    await fromPalette(app, "Compact File…");
    await dialogTitled("Compact File");
    await focus("dialog[open] .dialog-footer button", "Compact");
    await keys(Key.ENTER);
    const sizes = await until(() => textOf("dialog[open] [role=status]"), "the two sizes");
    assert.match(sizes, /^[\d.]+ [KM]B → [\d.]+ [KM]B$/);
    await until(async () => (await statusLine()) === `Compacted the tree: ${sizes}.`, "the compaction on the status line");
    await keys(Key.ESCAPE);
    await noDialog();
  });

  test("Spell Check corrects a misspelt word in a note", async () => {
    const [person] = await invokeValue(app.driver, "list_persons", { query: "", limit: 1, offset: 0 });
    const target = { kind: "person", id: person.id };
    await invokeValue(app.driver, "add_note", { target, text: "The famly lived in Kent." });
    const notes = () => invokeValue(app.driver, "spell_check_scan", { areas: ["notes"] });
    assert.deepEqual((await notes()).map((finding) => finding.word), ["famly"], "the note's one misspelt word");

    await fromPalette(app, "Global Spell Check…");
    await dialogTitled("Spell Check");
    // Only the notes: the tree's other texts hold names no dictionary knows.
    for (const area of ["Fact descriptions", "Media", "Tasks", "Sources"]) {
      await until(
        () =>
          run(
            "const box = [...document.querySelectorAll('dialog[open] fieldset label')].find((label) => label.textContent === arguments[0])?.querySelector('input'); box?.focus(); return box !== undefined && document.activeElement === box",
            area,
          ),
        `the ${area} box`,
      );
      await keys(Key.SPACE);
    }
    await until(() => run("return [...document.querySelectorAll('dialog[open] fieldset input:checked')].length === 1"), "the notes alone checked");
    await focus("dialog[open] .dialog-footer button", "Begin Checking…");
    await keys(Key.ENTER);
    await until(async () => (await textOf("dialog[open] .spell-check-text mark")) === "famly", "the misspelt word marked");
    await until(() => run("return document.querySelector('dialog[open] select[aria-label=Suggestions]')?.options.length > 0"), "the suggestions");
    await screenshot(app.driver, "tools_spell_check_modern");
    await typeInto("Replace with", "family");
    await keys(Key.ENTER);
    await until(async () => (await textOf("dialog[open] [role=alert]"))?.startsWith("Spell check complete."), "the check complete");
    await focus("dialog[open] [role=alert] button", "OK");
    await keys(Key.ENTER);
    await noDialog();
    await until(async () => (await textOf(".status-bar [role=status]")) === "Corrected 1 spelling.", "the correction on the status line");
    assert.deepEqual((await invokeValue(app.driver, "notes_for", { target })).map((note) => note.text), ["The family lived in Kent."]);
    assert.deepEqual(await notes(), []);
  });

  test("Manage Facts lists the fact types with their use", async () => {
    await fromPalette(app, "Manage Facts…");
    await dialogTitled("Manage Facts");
    const birth = await until(() => run("return [...document.querySelectorAll('dialog[open] .manage-facts-table tbody tr')].map((row) => [...row.cells].map((cell) => cell.textContent)).find((cells) => cells[0] === 'Birth')"), "the Birth row");
    assert.deepEqual(birth.slice(0, 3), ["Birth", "Individual event", "Built-in"]);
    assert.ok(Number(birth[3]) > 0, `royal92's births are counted: ${birth[3]}`);
    await screenshot(app.driver, "tools_manage_facts_modern");
    await keys(Key.ESCAPE);
    await noDialog();
  });

  async function dateDifference(look) {
    await until(async () => {
      if ((await textOf("dialog[open] .dialog-title")) === "Date Calculator") return true;
      pressOnDisplay(app, "ctrl+d");
      return false;
    }, "the Date Calculator dialog");
    await typeInto("First date", "1 Jan 1900");
    await typeInto("Second date", "3 Mar 1950");
    await keys(Key.ENTER);
    const lines = await until(() => run("const outcome = document.querySelector('dialog[open] .date-outcome'); return outcome && [...outcome.querySelectorAll('p')].map((line) => line.textContent)"), "the difference");
    assert.equal(lines.at(-1), "From 1 Jan 1900 to 3 Mar 1950.");
    await screenshot(app.driver, `tools_date_calculator_${look}`);
    await keys(Key.ESCAPE);
    await noDialog();
  }

  test("the date calculator in both looks", async () => {
    await dateDifference("modern");
    // The classic look has no palette; the calculator's key opens it there too.
    await fromPalette(app, "Classic Interface");
    await until(() => run("return document.documentElement.dataset.interface === 'classic'"), "the classic look");
    await dateDifference("classic");
  });
}
