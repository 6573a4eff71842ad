// The program's native file dialogs answered as a user would: a folder picked for the Options
// dialog's default tree location, and a tree opened in a new window from the palette.
import { mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { answerFileDialog, invokeValue, pressOnDisplay, screenshot, treeShown, until, useAppOn } from "../support.mjs";

const home = mkdtempSync(join(tmpdir(), "kivora-file-dialogs-"));
const smith = join(home, "Smith.kvr");
const jones = join(home, "Jones.kvr");
const folder = join(home, "Family Trees");

// Smith is the newest recent tree, so the program reopens it as it starts.
const app = useAppOn(
  home,
  async (driver) => {
    mkdirSync(folder);
    for (const path of [jones, smith]) {
      await invokeValue(driver, "new_tree", { path });
      await invokeValue(driver, "close_tree", {});
    }
  },
  { ready: (app) => treeShown(app, "Smith") },
);

const press = (driver, ...keys) => driver.actions().sendKeys(...keys).perform();

const shownValue = (driver, selector) => driver.executeScript("return document.querySelector(arguments[0])?.value ?? null", selector);

test("Choose… in Options takes the folder picked in the folder dialog", async () => {
  const { driver } = app;
  const field = "dialog[open] input[aria-label='Default location for new tree file']";
  await until(async () => {
    if ((await shownValue(driver, field)) !== null) return true;
    pressOnDisplay(app, "ctrl+comma");
    return false;
  }, "the Options dialog");
  await driver.executeScript(
    "[...document.querySelectorAll('dialog[open] .pref-folder')].find((row) => row.querySelector(arguments[0])).querySelector('button').click()",
    "input[aria-label='Default location for new tree file']",
  );
  await answerFileDialog(app, folder);
  await until(async () => (await shownValue(driver, field)) === folder, `the folder ${folder} in the field`);
  await screenshot(driver, "file_dialogs_options_folder");
  await press(driver, Key.ESCAPE);
  await until(async () => !(await driver.executeScript("return document.querySelector('dialog[open]') !== null")), "Options closed");
});

test("Open in New Window… from the palette opens the tree picked in the open dialog", async () => {
  const { driver } = app;
  await until(async () => {
    if (await driver.executeScript("return document.querySelector(\"dialog[open][aria-label='Command palette']\") !== null")) return true;
    pressOnDisplay(app, "ctrl+k");
    return false;
  }, "the command palette");
  await press(driver, "Open in New Window");
  await until(
    () => driver.executeScript(
      "return document.querySelector('.command-palette-row[aria-selected=true] .command-palette-label')?.textContent === 'Open in New Window…'",
    ),
    "Open in New Window… chosen in the palette",
  );
  await press(driver, Key.ENTER);
  await answerFileDialog(app, jones);
  // The first window's Window menu lists the new one under its tree's name, as its palette
  // shows. The new window has the display's focus, so the keys go to the page by WebDriver.
  await until(async () => (await invokeValue(driver, "list_windows", {})).some((window) => window.path === jones), "a window on Jones");
  await driver.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
  await press(driver, "Jones");
  await until(async () => {
    const shown = await driver.executeScript(
      "return [...document.querySelectorAll('.command-palette-row .command-palette-label')].map((label) => label.textContent)",
    );
    return shown.includes("Jones — Kivora");
  }, "the new window among the palette's entries");
  await screenshot(driver, "file_dialogs_new_window");
  await press(driver, Key.ESCAPE);
});
