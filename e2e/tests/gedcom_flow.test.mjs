// A GEDCOM file through the window by keyboard, from no tree: royal92 previewed and imported
// into the suggested new tree, the report saved through the save dialog, part of the tree
// exported as GEDCOM 5.5.1, that file merged back in, and the merge undone.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, test } from "node:test";
import { Key } from "selenium-webdriver";
import { answerFileDialog, fromPalette as runFromPalette, invokeValue, pressOnDisplay, screenshot, tabTo, until, useApp } from "../support.mjs";

const projectRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const testdata = process.env.KIVORA_TESTDATA || path.join(projectRoot, "../shared/testdata");
const royal92 = path.join(testdata, "gedcom", "misc", "royal92.ged");

if (!existsSync(royal92)) {
  test("a GEDCOM file through the window", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const files = mkdtempSync(path.join(tmpdir(), "kivora-gedcom-flow-"));
  const report = path.join(files, "report.json");
  const exported = path.join(files, "ancestors.ged");
  const app = useApp();
  after(() => rmSync(files, { recursive: true, force: true }));

  const press = (...keys) => app.driver.actions().sendKeys(...keys).perform();
  const shown = (script, ...args) => app.driver.executeScript(script, ...args);
  const text = (selector) => shown("return document.querySelector(arguments[0])?.textContent ?? null", selector);
  const persons = async () => (await invokeValue(app.driver, "tree_info", {}))?.stats?.persons;

  const fromPalette = (label) => runFromPalette(app, label);

  const focusInput = (label) => tabTo(app.driver, (now) => now.tag === "input" && now.label.startsWith(label));
  const focusButton = (label) => tabTo(app.driver, (now) => now.tag === "button" && now.label === label);

  test("Import GEDCOM… previews royal92 and imports it into the suggested new tree", async () => {
    const { driver } = app;
    await driver.manage().setTimeouts({ script: 10 * 60 * 1000 });
    await fromPalette("Import GEDCOM…");
    await until(async () => (await text(".content h1.m-title")) === "Import a tree", "the Migration workspace");
    await focusInput("Source file");
    await press(royal92, Key.ENTER);
    const records = await until(() => text(".migration-records"), "the preview's counts");
    const counted = await invokeValue(driver, "migration_preview", { path: royal92 });
    const people = counted.records.individuals.toLocaleString("en-US");
    assert.match(records, new RegExp(`^royal92\\.ged: The file holds ${people} people, [\\d,]+ families, `));
    assert.ok(counted.records.individuals > 2500, records);
    const destination = await until(
      () => shown("return [...document.querySelectorAll('label')].find((l) => l.textContent.startsWith('New .kvr destination'))?.querySelector('input').value || null"),
      "the suggested destination",
    );
    assert.ok(destination.startsWith(app.home) && destination.endsWith(".kvr"), destination);
    await screenshot(driver, "gedcom_flow_preview_modern");
    await focusInput("New .kvr destination");
    await press(Key.ENTER);
    await until(async () => (await text(".migration-result h2")) === "Migration complete", "Migration complete");
    assert.ok((await text(".migration-result")).includes(`Active document: ${destination}`));
    assert.equal((await invokeValue(driver, "tree_info", {})).path, destination);
    assert.equal(await persons(), counted.records.individuals);
    await screenshot(driver, "gedcom_flow_complete_modern");
  });

  test("Save report writes the reply through the save dialog", async () => {
    await focusButton("Save report");
    await press(Key.ENTER);
    await answerFileDialog(app, report);
    const saved = await until(() => {
      try {
        return JSON.parse(readFileSync(report, "utf8"));
      } catch {
        return null;
      }
    }, "the saved report");
    const tree = await invokeValue(app.driver, "tree_info", {});
    assert.equal(saved.tree.path, tree.path);
    assert.equal(saved.validation, "SQLite integrity, foreign keys, imported person/family counts, and unchanged source SHA-256 verified.");
    assert.equal(saved.report.source_path, royal92);
    assert.ok((await text(".migration-result")).includes(saved.report.message));
  });

  test("Export GEDCOM… of the selected person with ancestors as 5.5.1 writes the counted people", async () => {
    await fromPalette("Export GEDCOM…");
    await until(async () => (await text("dialog[open] .dialog-title")) === "Export GEDCOM", "the Export GEDCOM dialog");
    await focusInput("Entire file");
    await press(Key.ARROW_DOWN);
    await until(() => shown("return document.querySelectorAll(\"dialog[open] [aria-label='People to export'] li\").length === 1"), "the selected person listed");
    await focusInput("All ancestors");
    await press(Key.SPACE);
    await focusInput("7.0");
    await press(Key.ARROW_DOWN);
    await focusInput("New output file");
    await app.driver.actions().keyDown(Key.CONTROL).sendKeys("a").keyUp(Key.CONTROL).sendKeys(exported).perform();
    // The person alone counts 1; with the ancestors more.
    const people = await until(async () => {
      const found = /^Will export ([\d,]+) people/.exec((await text("dialog[open] [aria-label='Export count']")) ?? "");
      const counted = found ? Number(found[1].replaceAll(",", "")) : 0;
      return counted > 1 ? counted : null;
    }, "the count of the person and the ancestors");
    await press(Key.ENTER);
    await until(async () => (await text("dialog[open]"))?.includes(`Exported ${people.toLocaleString("en-US")} people and`), "the export's sentence");
    await screenshot(app.driver, "gedcom_flow_export_modern");
    const written = readFileSync(exported, "utf8");
    assert.equal(written.match(/^0 @[^@]+@ INDI\b/gm).length, people);
    assert.match(written, /^2 VERS 5\.5\.1\r?$/m);
    await press(Key.ESCAPE);
    await until(async () => (await text("dialog[open]")) === null, "the dialog closed");
  });

  test("Merge GEDCOM… adds the exported people, and Ctrl+Z takes them out again", async () => {
    const before = await persons();
    await fromPalette("Merge GEDCOM into This Tree…");
    await until(async () => (await text("dialog[open] .dialog-title")) === "Merge GEDCOM", "the Merge GEDCOM dialog");
    await until(async () => (await text("dialog[open] .workflow-reminder strong")) === "Back up first?", "the backup reminder");
    await focusInput("GEDCOM file");
    await press(exported, Key.ENTER);
    const sentence = await until(() => text("dialog[open] .merge-result [role=status]"), "the merge's sentence");
    const merged = Number(/^Merged ([\d,]+) people/.exec(sentence)[1].replaceAll(",", ""));
    await until(async () => (await persons()) === before + merged, "the merged people in the tree");
    await screenshot(app.driver, "gedcom_flow_merge_modern");
    await press(Key.ESCAPE);
    await until(async () => (await text("dialog[open]")) === null, "the dialog closed");
    pressOnDisplay(app, "ctrl+z");
    await until(async () => (await persons()) === before, "the merge undone");
  });

  test("the Migration workspace and its report in the classic look", async () => {
    await fromPalette("Import a tree");
    await until(async () => (await text(".content h1.m-title")) === "Import a tree", "the Migration workspace");
    await fromPalette("Classic Interface");
    await until(() => shown("return document.documentElement.dataset.interface === 'classic'"), "the classic look");
    await until(() => text(".gedcom-drop-zone strong").then((now) => now === "Drop your GEDCOM file here"), "the classic drop zone");
    await screenshot(app.driver, "gedcom_flow_migration_classic");
  });

  // The classic look has no palette: its dialogs open from the native menu bar. F10 opens the
  // bar's first menu, Right the File menu, and Up from no entry counts back from its last
  // ("Close"). GTK takes the keys only once the window has the focus, so the keys go again
  // every few polls until the dialog shows; a dialog other than the one asked for is closed.
  async function fromFileMenu(ups, title) {
    const x = (args) => spawnSync("xdotool", args, { env: app.env, encoding: "utf8" });
    let polls = 0;
    await until(async () => {
      const shownTitle = await text("dialog[open] .dialog-title");
      if (shownTitle === title) return true;
      if (shownTitle !== null) await press(Key.ESCAPE);
      if (polls++ % 10 === 0) {
        const window = x(["search", "--name", "Kivora"]).stdout.trim().split("\n")[0];
        x(["windowfocus", "--sync", window]);
        x(["key", "--clearmodifiers", "Escape", "F10", "Right", ...Array(ups).fill("Up"), "Return"]);
      }
      return false;
    }, `the ${title} dialog from the File menu`);
  }

  test("the Export and Merge GEDCOM dialogs in the classic look", async () => {
    await fromFileMenu(5, "Export GEDCOM");
    await until(async () => (await text("dialog[open] [aria-label='Export count']"))?.startsWith("Will export"), "the export's count");
    await screenshot(app.driver, "gedcom_flow_export_classic");
    await press(Key.ESCAPE);
    await until(async () => (await text("dialog[open]")) === null, "the Export dialog closed");
    await fromFileMenu(6, "Merge GEDCOM");
    await until(async () => (await text("dialog[open] .workflow-reminder strong")) === "Back up first?", "the backup reminder");
    await screenshot(app.driver, "gedcom_flow_merge_classic");
    await press(Key.ESCAPE);
    await until(async () => (await text("dialog[open]")) === null, "the Merge dialog closed");
  });
}
