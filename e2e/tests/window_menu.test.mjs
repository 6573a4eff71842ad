// The native Window menu with two windows whose trees share a name: each window is listed under
// its title, which names its file, and choosing the other one focuses it. GTK owns the menu, so
// it is opened with keys sent through the X server and looked at in a picture of the display.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { invokeValue, startApp, until } from "../support.mjs";

const trees = mkdtempSync(join(tmpdir(), "kivora-window-menu-"));
const first = join(trees, "Smith.kvr");
const second = join(trees, "Smith 1900.kvr");
const FIRST_TITLE = "Smith (Smith.kvr) \u2014 Kivora";
const SECOND_TITLE = "Smith (Smith 1900.kvr) \u2014 Kivora";
let app;

before(async () => {
  const maker = await startApp();
  for (const path of [first, second]) {
    await invokeValue(maker.driver, "new_tree", { path, name: "Smith" });
    await invokeValue(maker.driver, "close_tree", {});
  }
  await maker.stop();
  app = await startApp({ args: [first] });
});

after(async () => {
  await app?.stop();
  rmSync(trees, { recursive: true, force: true });
});

const x = (args) => spawnSync("xdotool", args, { env: app.env, encoding: "utf8" });

function windowNamed(title) {
  return x(["search", "--name", `^${title.replace(/[()]/g, "\\$&")}$`]).stdout.trim().split("\n")[0];
}

// A picture of the whole display, under the build folder, for a person to look at.
function grabDisplay(name) {
  const folder = process.env.KIVORA_SCREENSHOTS ?? join(tmpdir(), "kivora-e2e-screenshots");
  mkdirSync(folder, { recursive: true });
  const grab = spawnSync(process.env.KIVORA_SCREEN_GRAB, [join(folder, `${name}.png`)], { env: app.env, encoding: "utf8" });
  assert.equal(grab.status, 0, grab.stderr);
}

// Keys typed one at a time, each after GTK has drawn what the one before opened.
async function typeKeys(keys) {
  for (const key of keys) {
    x(["key", "--clearmodifiers", key]);
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
}

test("a second tree of the same name gives both windows its file name", async () => {
  const { driver } = app;
  await until(async () => (await invokeValue(driver, "list_windows", {})).length === 1, "the first window");
  await invokeValue(driver, "open_window", { path: second });
  const rows = await until(async () => {
    const list = await invokeValue(driver, "list_windows", {});
    return list.length === 2 && list[0].title === FIRST_TITLE ? list : null;
  }, "both windows retitled");
  assert.deepEqual(
    rows.map((row) => [row.label, row.title, row.current]),
    [
      ["main", FIRST_TITLE, true],
      ["tree-1", SECOND_TITLE, false],
    ],
  );
  assert.ok(windowNamed(FIRST_TITLE), "the first window's native title");
  assert.ok(windowNamed(SECOND_TITLE), "the second window's native title");
});

test("the Window menu lists both windows, and choosing the other focuses it", async () => {
  const { driver } = app;
  await driver.executeScript(
    `window.__menuCommands = [];
     window.__KIVORA__.listen("menu-command", (e) => window.__menuCommands.push(e.payload));`,
  );
  const main = windowNamed(FIRST_TITLE);
  // Both windows sit at the top left of the bare display: "main" is raised and given the keys.
  x(["windowraise", main]);
  x(["windowfocus", "--sync", main]);
  await until(async () => x(["getwindowfocus"]).stdout.trim() === main, "the first window focused");
  // GTK takes the focus in its own time; F10 before that reaches no menu bar.
  await new Promise((resolve) => setTimeout(resolve, 500));
  // F10 opens the bar's first menu (the application's); five to the right is Tools, then Window.
  await typeKeys(["F10", "Right", "Right", "Right", "Right", "Right"]);
  grabDisplay("window_menu_tools");
  await typeKeys(["Right"]);
  grabDisplay("window_menu_two_windows");
  // Nothing is chosen yet: Up goes to the last entry, the other window.
  await typeKeys(["Up"]);
  grabDisplay("window_menu_other_chosen");
  await typeKeys(["Return"]);
  const got = await until(async () => {
    const commands = await driver.executeScript("return window.__menuCommands");
    return commands.length > 0 ? commands : null;
  }, "the menu command");
  assert.deepEqual(got, [{ window: "main", id: "window:tree-1" }]);
  const other = windowNamed(SECOND_TITLE);
  await until(async () => x(["getwindowfocus"]).stdout.trim() === other, "the other window focused");

  // The choice did not tick the other window in this window's menu: it still ticks this one.
  x(["windowraise", main]);
  x(["windowfocus", "--sync", main]);
  await typeKeys(["F10", "Left", "Left"]);
  grabDisplay("window_menu_after_choice");
  await typeKeys(["Escape", "Escape"]);
});
