// A new user changes the options by keyboard alone: Ctrl+, opens them, Tab walks the dialog,
// the choices take effect at once and are still there after a restart.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before, test } from "node:test";
import { Key } from "selenium-webdriver";
import { checkPage, focusedElement, invokeFromPage, pressOnDisplay, screenshot, startApp, tabTo, until, WAIT_MS } from "../support.mjs";

const home = mkdtempSync(join(tmpdir(), "kivora-options-"));
const tree = join(home, "Smith.kvr");
let app;

before(async () => {
  const maker = await startApp({ home });
  assert.ok((await invokeFromPage(maker.driver, "new_tree", { path: tree })).value);
  await maker.stop();
  app = await startApp({ home, args: [tree] });
});

afterEach(async () => {
  if (app) await checkPage(app);
});

after(async () => {
  await app?.stop();
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
});

const dialogOpen = (driver) => driver.executeScript("return document.querySelector('dialog[open]') !== null");

async function openOptions(driver) {
  await driver.wait(async () => {
    if (!(await dialogOpen(driver))) pressOnDisplay(app, "ctrl+comma");
    await driver.sleep(200);
    return dialogOpen(driver);
  }, WAIT_MS);
}

async function press(driver, ...keys) {
  await driver.actions().sendKeys(...keys).perform();
}

// A key with a modifier held down.
async function chord(driver, modifier, key) {
  await driver.actions().keyDown(modifier).sendKeys(key).keyUp(modifier).perform();
}

const rootAttributes = (driver) =>
  driver.executeScript("return Object.fromEntries([...document.documentElement.attributes].map((a) => [a.name, a.value]))");

// The look's attributes `names` once they read `expected`; on a timeout, what they read last.
async function lookReads(driver, names, expected) {
  let last;
  try {
    return await until(async () => {
      const attributes = await rootAttributes(driver);
      last = names.map((name) => attributes[name]);
      return JSON.stringify(last) === JSON.stringify(expected) ? last : null;
    }, `the look ${expected.join(", ")}`);
  } catch (failure) {
    throw new Error(`${failure.message}; it is ${JSON.stringify(last)}`);
  }
}

test("Ctrl+, opens Options, and Tab runs from the close button through tabs and controls to Cancel and OK", async () => {
  const { driver } = app;
  await driver.wait(async () => (await driver.executeScript("return document.querySelector('.status-bar') !== null")), WAIT_MS);
  await openOptions(driver);
  const first = await focusedElement(driver);
  assert.deepEqual([first.tag, first.label], ["button", "Close dialog"]);
  const passed = await tabTo(driver, (now) => now.label === "OK");
  // A modern tab reads as its label and its summary.
  assert.deepEqual(passed.slice(1, 4), [
    "GeneralInterface, files, backups, editing",
    "Dates/Names/PlacesDate display and entry, names, places",
    "WarningsAlerts, indicators and prompts",
  ]);
  assert.ok(passed.includes("Theme"), passed.join(" | "));
  assert.deepEqual(passed.slice(-2), ["Cancel", "OK"]);
});

// Shift+Tab back until `wanted` has the focus.
async function tabBackTo(driver, wanted, limit = 80) {
  for (let step = 0; step < limit; step += 1) {
    if (wanted(await focusedElement(driver))) return;
    await chord(driver, Key.SHIFT, Key.TAB);
  }
  throw new Error("Shift+Tab never reached it");
}

async function choose(driver, label, text, value) {
  await tabTo(driver, (now) => now.label.startsWith(label));
  await press(driver, text);
  assert.equal((await focusedElement(driver)).value, value, `${label} by typing ${text}`);
}

test("Sepia, Classic, March and 1582 chosen by keys re-theme the window at once", async () => {
  const { driver } = app;
  await tabBackTo(driver, (now) => now.label === "Close dialog");
  await choose(driver, "Interface", "Classic", "classic");
  await choose(driver, "Theme", "Sepia", "sepia");
  await tabBackTo(driver, (now) => now.role === "tab" && now.label.startsWith("Dates"));
  await press(driver, Key.ENTER);
  await choose(driver, "Month:", "March", "March");
  await tabTo(driver, (now) => now.label === "Double dates cutoff year");
  await chord(driver, Key.CONTROL, "a");
  await press(driver, "1582");
  assert.equal((await focusedElement(driver)).value, "1582");
  await tabTo(driver, (now) => now.label === "OK");
  await screenshot(driver, "options_keyboard_before_ok");
  await press(driver, Key.ENTER);
  await driver.wait(async () => !(await dialogOpen(driver)), WAIT_MS);
  // The dialog closes as the choices are saved; the window takes them on as it draws again.
  await lookReads(driver, ["data-theme", "data-theme-variant", "data-interface"], ["light", "sepia", "classic"]);
  const status = await driver.executeScript("return document.querySelector('.status-bar [role=status]').textContent");
  assert.equal(status, "Options saved");
});

function findFile(folder, name) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isFile() && entry.name === name) return path;
    if (entry.isDirectory()) {
      const found = findFile(path, name);
      if (found) return found;
    }
  }
  return null;
}

test("after a restart the window is sepia and classic, and the files hold the choices", async () => {
  await app.stop();
  const preferences = findFile(home, "user-preferences.json");
  assert.ok(preferences, "user-preferences.json was written");
  const stored = JSON.parse(readFileSync(preferences, "utf8"));
  assert.equal(stored["general.theme"], "sepia");
  assert.equal(stored["general.interface"], "classic");
  assert.equal(stored["dates.monthStyle"], "March");
  const cutoff = spawnSync("sqlite3", [tree, "SELECT value FROM setting WHERE name = 'ui:pref.dates.doubleDateCutoff'"], {
    encoding: "utf8",
  });
  assert.equal(cutoff.stdout.trim(), "1582");
  app = await startApp({ home, args: [tree] });
  const { driver } = app;
  // The local mirror gives the look before the back end answers; it must have survived too.
  const mirror = await driver.executeScript("return JSON.parse(localStorage.getItem('kivora-preferences') ?? '{}')");
  assert.deepEqual([mirror["general.theme"], mirror["general.interface"]], ["sepia", "classic"]);
  await lookReads(driver, ["data-theme-variant", "data-interface"], ["sepia", "classic"]);
  await screenshot(driver, "options_restarted");
});

const THEMES = ["system", "light", "dark", "sepia", "slate", "contrast", "contrast-dark"];

test("Options in every theme and both looks", async () => {
  const { driver } = app;
  for (const look of ["classic", "modern"]) {
    for (const theme of THEMES) {
      const values = { "general.theme": theme, "general.interface": look };
      assert.deepEqual(await invokeFromPage(driver, "set_user_preferences", { values }), { value: null });
      await driver.navigate().refresh();
      await driver.wait(async () => (await rootAttributes(driver))["data-interface"] === look, WAIT_MS);
      await openOptions(driver);
      await screenshot(driver, `options_${look}_${theme}`);
      await press(driver, Key.ESCAPE);
      await driver.wait(async () => !(await dialogOpen(driver)), WAIT_MS);
    }
  }
});

// What a person sees of the dialog at the default window size: the buttons, each checkbox beside
// its text, the sentence with a choice in it on one line, the placeholders whole.
const LAYOUT = `
  const inView = (element) => {
    const box = element.getBoundingClientRect();
    return box.top >= 0 && box.bottom <= innerHeight && box.height > 0;
  };
  const measure = document.createElement("canvas").getContext("2d");
  const textWidth = (field) => {
    measure.font = getComputedStyle(field).font;
    return measure.measureText(field.placeholder).width;
  };
  const body = document.querySelector("dialog[open] .dialog-body");
  body.scrollTop = body.scrollHeight;
  const checks = [...document.querySelectorAll("dialog[open] .pref-check")].filter((check) => check.offsetParent);
  const line = [...document.querySelectorAll("dialog[open] .pref-inline")].find((item) => item.textContent.includes("while there are"));
  return {
    buttons: [...document.querySelectorAll("dialog[open] .dialog-footer button")].filter(inView).map((button) => button.textContent),
    apart: checks.filter((check) => {
      const box = check.querySelector("input").getBoundingClientRect();
      const text = check.querySelector("span").getBoundingClientRect();
      return box.right > text.left || box.bottom < text.top || box.top > text.top + 20;
    }).map((check) => check.textContent),
    sentenceLines: Math.round(line.getBoundingClientRect().height / parseFloat(getComputedStyle(line).lineHeight || "20")),
    cut: [...document.querySelectorAll("dialog[open] input[placeholder]")]
      .filter((field) => field.offsetParent && field.placeholder && textWidth(field) > field.clientWidth)
      .map((field) => field.placeholder),
  };`;

test("at 1280 × 800 the buttons stay in view and nothing of General is cut or torn apart, in both looks", async () => {
  const { driver } = app;
  await driver.manage().window().setRect({ width: 1280, height: 800 });
  for (const look of ["modern", "classic"]) {
    const values = { "general.theme": "light", "general.interface": look };
    assert.deepEqual(await invokeFromPage(driver, "set_user_preferences", { values }), { value: null });
    await driver.navigate().refresh();
    await driver.wait(async () => (await rootAttributes(driver))["data-interface"] === look, WAIT_MS);
    await openOptions(driver);
    await screenshot(driver, `options_${look}_1280`);
    const layout = await driver.executeScript(LAYOUT);
    await screenshot(driver, `options_${look}_1280_scrolled`);
    assert.deepEqual(layout.buttons, ["Cancel", "OK"], look);
    assert.deepEqual(layout.apart, [], look);
    assert.deepEqual(layout.cut, [], look);
    await press(driver, Key.ESCAPE);
    await driver.wait(async () => !(await dialogOpen(driver)), WAIT_MS);
  }
});
