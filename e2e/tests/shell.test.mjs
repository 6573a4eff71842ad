// A user works a window by keyboard alone: the start-up message of a tree that has gone, the
// landing page with the recent trees, opening one, switching workspaces, choosing people, Back,
// the last view after a restart, and the classic look.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { invokeFromPage, invokeValue, pressOnDisplay, screenshot, tabTo, until, useAppOn } from "../support.mjs";

const home = mkdtempSync(join(tmpdir(), "kivora-shell-"));
const smith = join(home, "Smith.kvr");
const gone = join(home, "Gone.kvr");
// Smith holds three people; Gone is the newest recent tree, and its file is then deleted.
const app = useAppOn(home, async (driver) => {
  await invokeValue(driver, "new_tree", { path: smith });
  for (const given of ["Ann", "Bob", "Cy"]) await invokeValue(driver, "create_person", { given, surname: "Smith", sex: "F" });
  await invokeValue(driver, "close_tree", {});
  await invokeValue(driver, "new_tree", { path: gone });
  await invokeValue(driver, "close_tree", {});
  rmSync(gone);
});

// What the frame of the window shows.
function frame(driver) {
  return driver.executeScript(`
    const text = (selector) => document.querySelector(selector)?.textContent ?? null;
    return {
      status: text(".status-bar [role=status]"),
      tree: text(".tree-selector strong"),
      stats: text(".modern-status-stats") ?? text(".status-bar .hint"),
      person: text(".context-person"),
      workspace: document.querySelector(".content")?.getAttribute("aria-label") ?? null,
      modern: document.querySelector(".status-bar.modern-status") !== null,
    };`);
}

async function frameShows(driver, what, check) {
  let last;
  try {
    return await until(async () => {
      last = await frame(driver);
      return check(last) ? last : null;
    }, what);
  } catch (failure) {
    throw new Error(`${failure.message}; the window shows ${JSON.stringify(last)}`);
  }
}

const press = (driver, ...keys) => driver.actions().sendKeys(...keys).perform();

test("a missing newest tree: the window starts on Plan with the start-up message", async () => {
  const shown = await frameShows(app.driver, "the start-up message", (now) => now.status?.includes(gone));
  assert.match(shown.status, /could not be found/);
  assert.equal(shown.workspace, "plan workspace");
  assert.equal(shown.tree, null);
  await screenshot(app.driver, "shell_plan");
});

test("Ctrl+2 leaves Plan for the landing, which lists both trees and disables the missing one", async () => {
  const { driver } = app;
  await until(async () => {
    pressOnDisplay(app, "ctrl+2");
    return (await frame(driver)).workspace === "people workspace";
  }, "the People workspace");
  const rows = await until(
    () =>
      driver.executeScript(`
        const rows = [...document.querySelectorAll(".modern-welcome .m-list-row")];
        return rows.length === 2 ? rows.map((row) => ({ title: row.title, disabled: row.disabled,
          badge: row.querySelector(".m-badge")?.textContent ?? null })) : null;`),
    "the two recent trees",
  );
  assert.deepEqual(rows, [
    { title: gone, disabled: true, badge: "File not found" },
    { title: smith, disabled: false, badge: null },
  ]);
  await screenshot(driver, "shell_landing");
});

test("Enter on the present tree opens it: its name in the strip, its counts in the status bar", async () => {
  const { driver } = app;
  await tabTo(driver, (now) => now.title === smith);
  await press(driver, Key.ENTER);
  const shown = await frameShows(driver, "the opened tree", (now) => now.tree === "Smith" && now.person !== null);
  assert.equal(shown.status, `Opened ${smith}`);
  assert.equal(shown.stats, "3 people · 0 facts · 0 sources");
});

test("Ctrl+1 and Ctrl+2 switch between Plan and People", async () => {
  const { driver } = app;
  for (const [keys, workspace] of [
    ["ctrl+1", "plan workspace"],
    ["ctrl+2", "people workspace"],
  ]) {
    pressOnDisplay(app, keys);
    await frameShows(driver, workspace, (now) => now.workspace === workspace);
  }
  await until(() => driver.executeScript("return document.querySelectorAll('.people-row-name').length === 3"), "the people");
  await screenshot(driver, "shell_people");
});

test("choosing two people shows the second; Ctrl+Alt+Left goes back to the first", async () => {
  const { driver } = app;
  await tabTo(driver, (now) => now.role === "listbox");
  for (const name of ["Bob Smith", "Cy Smith"]) {
    await press(driver, Key.ARROW_DOWN, Key.ENTER);
    await frameShows(driver, name, (now) => now.person === name);
  }
  pressOnDisplay(app, "ctrl+alt+Left");
  await frameShows(driver, "Bob again", (now) => now.person === "Bob Smith");
});

test("a restart returns to the last view", async () => {
  const lastView = async () => (await invokeFromPage(app.driver, "ui_setting_get", { name: "view.last" })).value;
  const people = await invokeFromPage(app.driver, "list_persons", { query: "Bob" });
  // An earlier view (People with the first person) may be stored before the trail's last step is.
  await until(async () => {
    const text = await lastView();
    const view = text ? JSON.parse(text) : null;
    return view?.workspace === "people" && view.personId === people.value[0].id;
  }, "the last view, People with Bob, to be written");
  await app.restart();
  const shown = await frameShows(app.driver, "the last view", (now) => now.person === "Bob Smith");
  assert.equal(shown.workspace, "people workspace");
});

test("the classic look, chosen in Options by keys, words the status bar its own way", async () => {
  const { driver } = app;
  await until(async () => {
    pressOnDisplay(app, "ctrl+comma");
    return driver.executeScript("return document.querySelector('dialog[open]') !== null");
  }, "the Options dialog");
  await tabTo(driver, (now) => now.label.startsWith("Interface"));
  await press(driver, "Classic");
  await tabTo(driver, (now) => now.label === "OK");
  await press(driver, Key.ENTER);
  const shown = await frameShows(driver, "the classic look", (now) => !now.modern && now.status === "Options saved");
  assert.equal(shown.stats, "3 people · 0 facts · 0 sources");
  assert.equal(shown.person, "Bob Smith Birth unknown");
  await screenshot(driver, "shell_classic");
});
