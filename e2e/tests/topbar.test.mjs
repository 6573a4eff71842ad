// The modern top bar by keyboard: the command palette choosing a theme and a person, and the
// tree and theme menus.
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { focusedElement, invokeValue, pressOnDisplay, screenshot, tabTo, treeShown, until, useAppOn } from "../support.mjs";

const home = mkdtempSync(join(tmpdir(), "kivora-topbar-"));
const tree = join(home, "Okafor.kvr");

// The tree is the newest recent one, so the program reopens it as it starts.
const app = useAppOn(
  home,
  async (driver) => {
    await invokeValue(driver, "new_tree", { path: tree });
    for (const [given, surname] of [
      ["Ada", "Okafor"],
      ["Bob", "Smith"],
      ["Cy", "Smith"],
    ]) {
      await invokeValue(driver, "create_person", { given, surname, sex: "F" });
    }
    await invokeValue(driver, "close_tree", {});
  },
  { ready: (app) => treeShown(app, "Okafor") },
);

const press = (driver, ...keys) => driver.actions().sendKeys(...keys).perform();

const dataTheme = (driver) => driver.executeScript("return document.documentElement.getAttribute('data-theme')");

function palette(driver) {
  return driver.executeScript(`
    const dialog = document.querySelector("dialog[open][aria-label='Command palette']");
    if (!dialog) return null;
    return {
      focused: document.activeElement?.getAttribute("role"),
      rows: [...dialog.querySelectorAll(".command-palette-row")].map((row) => ({
        label: row.querySelector(".command-palette-label").textContent,
        person: row.classList.contains("person"),
        active: row.getAttribute("aria-selected") === "true",
      })),
    };`);
}

async function openPalette() {
  const shown = await until(async () => {
    const now = await palette(app.driver);
    if (now) return now;
    pressOnDisplay(app, "ctrl+k");
    return null;
  }, "the command palette");
  assert.equal(shown.focused, "combobox");
  return shown;
}

const crumbs = (driver) => driver.executeScript("return [...document.querySelectorAll('.m-topbar-breadcrumb li')].map((li) => li.textContent)");

test("Ctrl+K, theme dark, Enter: the dark theme, and the focus back where it was", async () => {
  const { driver } = app;
  // The theme button stays enabled while the chosen command works, so the focus can return to it.
  await driver.executeScript("document.querySelector('.m-topbar-theme > button').focus()");
  await openPalette();
  await screenshot(driver, "topbar_palette");
  await press(driver, "theme dark");
  const found = await until(async () => {
    const rows = (await palette(driver))?.rows;
    return rows?.length === 2 ? rows : null;
  }, "the two dark themes");
  assert.deepEqual(
    found.map((row) => [row.label, row.active]),
    [
      ["Theme › Dark", true],
      ["Theme › High Contrast Dark", false],
    ],
  );
  await press(driver, Key.ENTER);
  await until(async () => (await dataTheme(driver)) === "dark", "the dark theme");
  assert.equal(await palette(driver), null);
  assert.equal((await focusedElement(driver)).label, "Theme: Dark");
  await screenshot(driver, "topbar_dark");
});

test("a surname lists its people first; Enter opens one with the crumb Tree › name", async () => {
  const { driver } = app;
  await openPalette();
  await press(driver, "Okafor");
  const rows = await until(async () => {
    const now = (await palette(driver))?.rows;
    return now?.some((row) => row.person) ? now : null;
  }, "the people of the surname");
  assert.deepEqual(
    rows.filter((row) => row.person).map((row) => row.label),
    ["Ada Okafor"],
  );
  assert.equal(rows[0].person, true);
  await press(driver, Key.ENTER);
  await until(async () => JSON.stringify(await crumbs(driver)) === JSON.stringify(["Tree", "Ada Okafor"]), "the person's crumb");
  assert.equal(await palette(driver), null);
  await screenshot(driver, "topbar_person");
});

test("the tree menu and the theme menu work by keys", async () => {
  const { driver } = app;
  await driver.executeScript("document.activeElement?.blur()");
  await tabTo(driver, (now) => now.label === "Okafor, tree menu");
  await press(driver, Key.ENTER);
  const entries = await until(
    () =>
      driver.executeScript(`
        const menu = document.querySelector(".m-topbar-tree [role=menu]");
        return menu && { items: [...menu.querySelectorAll("[role=menuitem]")].map((item) => item.textContent),
                         focused: document.activeElement.textContent };`),
    "the tree menu",
  );
  assert.deepEqual(entries, {
    items: ["Tree Browser…", "New Tree…", "Open…", "Backup…", "Restore Backup…", "Close Tree"],
    focused: "Tree Browser…",
  });
  // One width for the menu, that of its longest entry: every entry keeps to one line.
  const heights = await driver.executeScript(
    "return [...document.querySelectorAll('.m-topbar-tree [role=menuitem]')].map((item) => Math.round(item.getBoundingClientRect().height))",
  );
  await screenshot(driver, "topbar_tree_menu");
  assert.equal(new Set(heights).size, 1, `entry heights ${heights}`);
  await press(driver, Key.ESCAPE);
  assert.equal((await focusedElement(driver)).label, "Okafor, tree menu");

  await tabTo(driver, (now) => now.label === "Theme: Dark");
  await press(driver, Key.ENTER);
  await until(() => driver.executeScript("return document.activeElement.textContent.endsWith('System')"), "the theme menu");
  await press(driver, Key.ARROW_DOWN, Key.ENTER);
  await until(async () => (await dataTheme(driver)) === "light", "the light theme");
  assert.equal((await focusedElement(driver)).label, "Theme: Light");
  await screenshot(driver, "topbar");
});
