// Tree files from the keyboard alone: a backup written and restored into a new tree, a copy
// saved under another name, a listed tree opened from the tree browser, a second window on the
// tree; and a build without usage statistics or an update feed neither asks about them nor
// names a service for them.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { fromPalette as runFromPalette, importedTree, invokeValue, pressOnDisplay, screenshot, treeShown, until, useAppOn } from "../support.mjs";

const projectRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const testdata = process.env.KIVORA_TESTDATA || path.join(projectRoot, "../shared/testdata");
const royal92 = path.join(testdata, "gedcom", "misc", "royal92.ged");

if (!existsSync(royal92)) {
  test("tree files from the keyboard", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const home = mkdtempSync(path.join(tmpdir(), "kivora-tree-files-"));
  const royal = path.join(home, "Royal.kvr");
  const backup = path.join(home, "backups", "Royal by hand.kvrb");
  const restored = path.join(home, "Restored", "Royal restored.kvr");
  const copy = path.join(home, "Copies", "Royal copy.kvr");
  const app = useAppOn(home, () => importedTree({ home, tree: royal, gedcom: royal92 }), { ready: (app) => treeShown(app, "Royal") });

  const press = (driver, ...keys) => driver.actions().sendKeys(...keys).perform();
  const openDialogTitle = (driver) => driver.executeScript("return document.querySelector('dialog[open] .dialog-title')?.textContent ?? null");
  const dialogText = (driver) => driver.executeScript("return document.querySelector('dialog[open]')?.textContent ?? ''");
  const treePath = async (driver) => (await invokeValue(driver, "tree_info", {}))?.path ?? null;

  const fromPalette = (label) => runFromPalette(app, label);

  async function dialogShown(title) {
    await until(async () => (await openDialogTitle(app.driver)) === title, `the dialog ${title}`);
  }

  // Types `text` over what the focused field holds, once it is the field labelled `label`.
  async function typeInto(label, text) {
    const { driver } = app;
    await until(
      () => driver.executeScript("return document.activeElement?.closest('label')?.textContent.includes(arguments[0]) ?? false", label),
      `the focus in ${label}`,
    );
    await driver.actions().keyDown(Key.CONTROL).sendKeys("a").keyUp(Key.CONTROL).sendKeys(text).perform();
  }

  test("Backup… writes the tree, and Restore… makes a new tree of it and opens it", async () => {
    const { driver } = app;
    await fromPalette("Backup…");
    await dialogShown("Backup tree");
    // The field starts with the tree's own backup path.
    await until(
      () => driver.executeScript("return document.activeElement?.value?.endsWith('.kvrb') ?? false"),
      "the proposed backup path",
    );
    await typeInto("New .kvrb backup path", backup);
    await press(driver, Key.ENTER);
    await until(async () => /Backup created and hashed: \d+ entries\./.test(await dialogText(driver)), "the backup's notice");
    assert.ok(existsSync(backup));
    await screenshot(driver, "tree_files_backup");
    await press(driver, Key.ESCAPE);

    await fromPalette("Restore Backup…");
    await dialogShown("Restore backup");
    await typeInto("Kivora backup file", backup);
    await press(driver, Key.ENTER);
    await until(async () => / verified entries · Media included/.test(await dialogText(driver)), "the verified backup");
    await typeInto("New .kvr restore destination", restored);
    await screenshot(driver, "tree_files_restore");
    await press(driver, Key.ENTER);
    await until(async () => (await treePath(driver)) === restored, "the restored tree open");
    await until(async () => (await openDialogTitle(driver)) === null, "the dialog closed");
    await treeShown(app, "Royal");
    const info = await invokeValue(driver, "tree_info", {});
    assert.ok(info.stats.persons > 2500, `the restored tree has ${info.stats.persons} people`);
  });

  test("Save As… saves a copy under the typed path and opens it", async () => {
    const { driver } = app;
    await until(async () => {
      if ((await openDialogTitle(driver)) === "Save tree as") return true;
      pressOnDisplay(app, "ctrl+shift+s");
      return false;
    }, "the Save As dialog");
    // The suggested path names the copy of the open tree.
    await until(
      () => driver.executeScript("return document.activeElement?.value?.endsWith('Royal copy.kvr') ?? false"),
      "the suggested copy's path",
    );
    await typeInto(".kvr file path", copy);
    await press(driver, Key.ENTER);
    await until(async () => (await treePath(driver)) === copy, "the copy open");
    assert.ok(existsSync(copy));
  });

  test("the Tree Browser lists the recent trees and opens one", async () => {
    const { driver } = app;
    await fromPalette("Tree Browser…");
    await dialogShown("Tree Browser");
    const rows = () =>
      driver.executeScript("return [...document.querySelectorAll('dialog[open] tbody tr')].map((row) => row.cells[0].textContent)");
    await until(async () => (await rows()).length >= 3, "the recent trees listed");
    assert.equal((await rows())[0], "Royal — open now");
    await screenshot(driver, "tree_files_browser");
    // Tab reaches the rows in their order: the copy (open now), the restored tree, the first.
    await until(async () => {
      const focused = await driver.executeScript("return document.activeElement?.closest('tr')?.cells[1]?.textContent ?? null");
      if (focused === home) return true;
      await press(driver, Key.TAB);
      return false;
    }, "the first tree's row focused");
    await press(driver, Key.ENTER);
    await until(async () => (await treePath(driver)) === royal, "the first tree open again");
    await until(async () => (await openDialogTitle(driver)) === null, "the browser closed");
  });

  test("no question is asked, and Privacy names no service for updates or usage statistics", async () => {
    const { driver } = app;
    assert.equal(await openDialogTitle(driver), null);
    await fromPalette("Privacy");
    await dialogShown("Privacy");
    const services = await driver.executeScript(
      "return [...document.querySelectorAll(\"dialog[open] [aria-label='Online services'] dt\")].map((term) => term.textContent)",
    );
    assert.ok(services.includes("Update check: Not used by this build"), services.join(" | "));
    assert.ok(services.includes("Usage statistics: Not used by this build"), services.join(" | "));
    await screenshot(driver, "tree_files_privacy_modern");
    await press(driver, Key.ENTER);
    await until(async () => (await openDialogTitle(driver)) === null, "Privacy closed");
  });

  // The classic look has no palette: its menus are the window's native ones, whose choices
  // reach the page as "menu-command", as sent here.
  async function lookShown(look) {
    const { driver } = app;
    await invokeValue(driver, "set_user_preferences", { values: { "general.interface": look } });
    await driver.navigate().refresh();
    await until(() => driver.executeScript("return document.documentElement.dataset.interface === arguments[0]", look), `the ${look} look`);
    if (look === "modern") await treeShown(app, "Royal");
  }

  test("the dialogs in the classic look", async () => {
    const { driver } = app;
    await lookShown("classic");
    for (const [id, title, name] of [
      ["tree-browser", "Tree Browser", "browser"],
      ["backup", "Backup tree", "backup"],
      ["restore", "Restore backup", "restore"],
      ["privacy", "Privacy", "privacy"],
    ]) {
      // Sent again until the page, which may still be starting, has it.
      await until(async () => {
        if ((await openDialogTitle(driver)) === title) return true;
        await driver.executeScript(
          "window.dispatchEvent(new CustomEvent('kivora-event', { detail: { event: 'menu-command', payload: { window: 'main', id: arguments[0] } } }))",
          id,
        );
        return false;
      }, `the dialog ${title}`);
      await screenshot(driver, `tree_files_${name}_classic`);
      await press(driver, Key.ESCAPE);
      await until(async () => (await openDialogTitle(driver)) === null, `${title} closed`);
    }
    await lookShown("modern");
  });

  test("New Window opens a second window on the same tree", async () => {
    const { driver } = app;
    await fromPalette("New Window");
    const windows = await until(async () => {
      const listed = await invokeValue(driver, "list_windows", {});
      return listed.length === 2 ? listed : null;
    }, "a second window");
    assert.deepEqual(
      windows.map((window) => window.path),
      [royal, royal],
    );
  });
}
