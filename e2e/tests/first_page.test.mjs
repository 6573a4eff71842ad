// A new user starts the program: the window "main" shows the shell and the back end answers.
import assert from "node:assert/strict";
import { test } from "node:test";
import { APP_ORIGIN, invokeFromPage, screenshot, until, useApp } from "../support.mjs";

const app = useApp();

test("the page shows the shell without a tree, and the back end answers", async () => {
  const { driver } = app;
  assert.equal(await driver.getTitle(), "Kivora");
  assert.ok((await driver.getCurrentUrl()).startsWith(`${APP_ORIGIN}/`));
  const expected = await invokeFromPage(driver, "date_check", { text: "4 Dec 2020" });
  assert.equal(typeof expected.value.normalized, "string");
  const shown = () =>
    driver.executeScript(`return [".status-bar [role=status]", ".tree-selector"].map((s) => document.querySelector(s)?.textContent)`);
  const [status, selector] = await until(async () => {
    const texts = await shown();
    return texts[0] === "Ready" ? texts : null;
  }, "the status bar to read Ready");
  assert.equal(status, "Ready");
  assert.match(selector, /^No tree open/);
  const label = await driver.executeScript("return window.__KIVORA__.label");
  assert.equal(label, "main");
  await screenshot(driver, "first_page");
});

test("a refused date is answered in the reply, not as a failure", async () => {
  const reply = await invokeFromPage(app.driver, "date_check", { text: "" });
  assert.deepEqual(reply, { value: { normalized: null, error: null, notes: [] } });
});

test("the window opens at 1600 × 1000 and cannot be made smaller than 1024 × 640", async () => {
  const window = app.driver.manage().window();
  const opened = await window.getRect();
  assert.deepEqual([opened.width, opened.height], [1600, 1000]);
  await window.setRect({ width: 800, height: 500 });
  const smallest = await window.getRect();
  assert.deepEqual([smallest.width, smallest.height], [1024, 640]);
});
