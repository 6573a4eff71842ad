// What a new user meets first on a tree: an edit made through the bridge undone with Ctrl+Z,
// and About read whole in the status line.
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { invokeValue, pressOnDisplay, screenshot, treeShown, until, useAppOn } from "../support.mjs";

const home = mkdtempSync(join(tmpdir(), "kivora-new-user-"));
const tree = join(home, "Okafor.kvr");

// The tree is the newest recent one, so the program reopens it as it starts.
const app = useAppOn(
  home,
  async (driver) => {
    await invokeValue(driver, "new_tree", { path: tree });
    await invokeValue(driver, "create_person", { given: "Ada", surname: "Okafor", sex: "F" });
    await invokeValue(driver, "close_tree", {});
  },
  { ready: (app) => treeShown(app, "Okafor") },
);

const statusLine = (driver) =>
  driver.executeScript(`
    const message = document.querySelector(".status-bar [role=status]");
    const undo = document.querySelector(".status-bar button[title^=Undo]");
    const stats = document.querySelector(".modern-status-stats");
    const lines = (element) => Math.ceil(element.getBoundingClientRect().height / (1.6 * parseFloat(getComputedStyle(element).fontSize)));
    return {
      text: message.textContent,
      cut: message.scrollWidth > message.clientWidth || message.scrollHeight > message.clientHeight + 1,
      undo: undo ? !undo.disabled : null,
      stats: stats?.textContent ?? null,
      statsLines: stats ? lines(stats) : null,
    };`);

async function statusShows(driver, what, check) {
  let last;
  try {
    return await until(async () => {
      last = await statusLine(driver);
      return check(last) ? last : null;
    }, what);
  } catch (failure) {
    throw new Error(`${failure.message}; the status line shows ${JSON.stringify(last)}`);
  }
}

test("an edit made through the bridge enables Undo, and Ctrl+Z undoes it and says so", async () => {
  const { driver } = app;
  await statusShows(driver, "the counts of the tree", (now) => now.stats === "1 person · 0 facts · 0 sources");
  await invokeValue(driver, "create_person", { given: "Bob", surname: "Okafor", sex: "M" });
  await statusShows(driver, "Undo enabled by the change", (now) => now.undo === true && now.stats.startsWith("2 people"));
  await driver.executeScript("document.activeElement?.blur()");
  pressOnDisplay(app, "ctrl+z");
  const undone = await statusShows(driver, "the undo in the status line", (now) => now.text.startsWith("Undid: "));
  // The first person, made as the tree was, is the step left.
  assert.deepEqual(await invokeValue(driver, "history_depth", {}), [1, 1]);
  await statusShows(driver, "the count after the undo", (now) => now.stats.startsWith("1 person"));
  await screenshot(driver, "new_user_undone");
  pressOnDisplay(app, "ctrl+z");
  await statusShows(driver, "the tree emptied", (now) => now.stats.startsWith("0 people") && now.undo === false);
  pressOnDisplay(app, "ctrl+z");
  await statusShows(driver, "nothing left to undo", (now) => now.text === "Nothing to undo");
  // Redo brings the first one back.
  pressOnDisplay(app, "ctrl+shift+z");
  await statusShows(driver, "the redo", (now) => now.text.startsWith("Redid: ") && now.stats.startsWith("1 person"));
  assert.ok(undone.text.length > "Undid: ".length, undone.text);
});

test("About is read whole in the status line, and the counts keep one line", async () => {
  const { driver } = app;
  await driver.manage().window().setRect({ width: 1280, height: 800 });
  await until(async () => {
    if (await driver.executeScript("return document.querySelector(\"dialog[open][aria-label='Command palette']\") !== null")) return true;
    pressOnDisplay(app, "ctrl+k");
    return false;
  }, "the command palette");
  await driver.actions().sendKeys("About").perform();
  await until(
    () => driver.executeScript("return document.querySelector('.command-palette-row.active .command-palette-label')?.textContent === 'About Kivora'"),
    "About in the palette",
  );
  await driver.actions().sendKeys(Key.ENTER).perform();
  const about = await statusShows(driver, "the About text", (now) => now.text.startsWith("Kivora is an independent genealogy application."));
  await screenshot(driver, "new_user_about");
  assert.equal(about.cut, false, JSON.stringify(about));
  assert.equal(about.statsLines, 1, JSON.stringify(about));
  assert.match(about.text, /services of Family Tree Maker\.$/);
});
