// "Check for Updates…" in a build without an update feed: the warning comes in a free-standing
// "Software Update" dialog, a second request meanwhile replies at once and shows nothing more,
// and the command replies only once the dialog has been dismissed.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { test } from "node:test";
import { invokeFromPage, screenshot, until, useApp } from "../support.mjs";

const app = useApp();

function dialogs() {
  const x = spawnSync("xdotool", ["search", "--name", "^Software Update$"], { env: app.env, encoding: "utf8" });
  return x.stdout.trim().split("\n").filter(Boolean);
}

const reply = () => app.driver.executeScript("return window.__updateReply");

test("the check's dialog stands alone and the command waits for it", async () => {
  const { driver } = app;
  await driver.executeScript(`
    window.__updateReply = "pending";
    window.__KIVORA__.invoke("check_for_updates", {}).then(
      (value) => { window.__updateReply = value; },
      (error) => { window.__updateReply = { rejected: error }; });`);
  const [dialog] = await until(() => (dialogs().length > 0 ? dialogs() : null), "the dialog");
  assert.equal(await reply(), "pending");

  assert.deepEqual(await invokeFromPage(driver, "check_for_updates", {}), { value: null });
  assert.equal(dialogs().length, 1);
  await screenshot(driver, "updates_dialog_open");

  const x = (...args) => spawnSync("xdotool", args, { env: app.env });
  x("windowfocus", "--sync", dialog);
  x("key", "--window", dialog, "Return");
  await until(async () => (await reply()) === null, "the reply after the dialog");
  // The window leaves the display on its own time, not the reply's.
  await until(() => dialogs().length === 0, "the dialog gone");
});
