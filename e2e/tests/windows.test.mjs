// Trees in windows: a tree named on the command line, a second launch handing over another, and
// the shell's menus as the window's menu bar.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { invokeFromPage, screenshot, startApp, until } from "../support.mjs";

const trees = mkdtempSync(join(tmpdir(), "kivora-trees-"));
const smith = join(trees, "Smith.kvr");
const jones = join(trees, "Jones.kvr");
let app;

before(async () => {
  // The trees are made by the program itself, then it ends.
  const maker = await startApp();
  for (const path of [smith, jones]) {
    assert.ok((await invokeFromPage(maker.driver, "new_tree", { path })).value);
    assert.deepEqual(await invokeFromPage(maker.driver, "close_tree", {}), { value: null });
  }
  await maker.stop();
  app = await startApp({ args: [smith], unique: true });
});

after(async () => {
  await app?.stop();
  rmSync(trees, { recursive: true, force: true });
});

// The native titles of the windows on the display.
function windowTitles() {
  const x = spawnSync("xdotool", ["search", "--name", "Kivora", "getwindowname", "%@"], {
    env: app.env,
    encoding: "utf8",
  });
  return x.stdout.trim().split("\n");
}

test("a tree on the command line opens in the first window", async () => {
  await until(async () => windowTitles().includes("Smith \u2014 Kivora"), "the title");
  await screenshot(app.driver, "windows_smith");
});

test("a second launch hands its tree to the running instance", async () => {
  const second = spawn(process.env.KIVORA_BINARY, [jones], { env: app.env, stdio: "ignore" });
  const ended = await new Promise((resolve) => second.once("exit", resolve));
  assert.equal(ended, 0);
  const rows = await until(async () => {
    const reply = await invokeFromPage(app.driver, "list_windows", {});
    return reply.value?.length === 2 ? reply.value : null;
  }, "a second window");
  assert.deepEqual(
    rows.map((row) => [row.label, row.path, row.title]),
    [
      ["main", smith, "Smith \u2014 Kivora"],
      ["tree-1", jones, "Jones \u2014 Kivora"],
    ],
  );
});

test("the shell's menus become the window's menu bar, and a click comes back as menu-command", async () => {
  const { driver } = app;
  await driver.executeScript(
    `window.__menuCommands = [];
     window.__KIVORA__.listen("menu-command", (e) => window.__menuCommands.push(e.payload));`,
  );

  // The bar of "main": Kivora, then the shell's File menu, whose first entry is New Tree….
  // Both windows sit at the top left of the bare display, so "main" is raised over "tree-1".
  const x = (args) => spawnSync("xdotool", args, { env: app.env, encoding: "utf8" });
  const window = x(["search", "--name", "^Smith \u2014 Kivora$"]).stdout.trim().split("\n")[0];
  assert.ok(window, "the main window is on the display");
  assert.deepEqual(await invokeFromPage(driver, "focus_window", { label: "main" }), { value: null });
  x(["windowraise", window]);
  const geometry = x(["getwindowgeometry", "--shell", window]).stdout;
  const at = Object.fromEntries(geometry.trim().split("\n").map((line) => line.split("=")));
  const [left, top] = [Number(at.X), Number(at.Y)];
  await until(async () => {
    x(["mousemove", "--sync", String(left + 80), String(top + 12), "click", "1"]);
    await new Promise((resolve) => setTimeout(resolve, 300));
    x(["mousemove", "--sync", String(left + 100), String(top + 40), "click", "1"]);
    await new Promise((resolve) => setTimeout(resolve, 300));
    const got = await driver.executeScript("return window.__menuCommands");
    return got.length > 0;
  }, `the click (window ${window} at ${left},${top}: ${geometry.replace(/\n/g, " ")})`);
  const got = await driver.executeScript("return window.__menuCommands");
  assert.deepEqual(got[0], { window: "main", id: "new" });
  // The shell acted on it: the tree file dialog is open.
  await until(async () => driver.executeScript("return document.querySelector('dialog[open]') !== null"), "the dialog");
});
