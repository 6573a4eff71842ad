// Only the page's own main frame reaches the back end: a frame without an origin of its own (a
// sandboxed srcdoc frame, a data: frame) can post to the message handler like any frame of the
// page, but nothing it sends is run or answered.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";
import { By } from "selenium-webdriver";
import { invokeFromPage, until, useApp } from "../support.mjs";

const folder = mkdtempSync(join(tmpdir(), "kivora-frames-"));
after(() => rmSync(folder, { recursive: true, force: true }));
const app = useApp();

// What a hostile script in a frame tries: the message handler straight, with no key and with a
// made-up one, and the main frame's bridge. Each attempt records how it ended in
// window.__attempts; the script returns as soon as it has sent them.
const ATTEMPTS = `
  const path = arguments[0];
  const done = arguments[arguments.length - 1];
  const attempts = (window.__attempts = []);
  const args = JSON.stringify({ path });
  const record = (how, sent) => {
    const entry = { how, outcome: "pending" };
    attempts.push(entry);
    Promise.resolve()
      .then(sent)
      .then((reply) => (entry.outcome = "reply " + String(reply)), (error) => (entry.outcome = "refused " + String(error)));
  };
  const ipc = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
  if (ipc) {
    record("handler", () => ipc.postMessage({ command: "new_tree", args }));
    record("handler with a key", () => ipc.postMessage({ command: "new_tree", args, key: "0".repeat(64) }));
  }
  record("bridge", () => window.parent.__KIVORA__.invoke("new_tree", { path }));
  done(attempts.map((entry) => entry.how));`;

test("a sandboxed srcdoc frame and a data: frame run no command", async () => {
  const { driver } = app;
  const fromSrcdoc = join(folder, "srcdoc.kvr");
  const fromData = join(folder, "data.kvr");
  // The data: frame carries its own script, as a file shown in the page might.
  const dataPage = `<script>
    const ipc = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
    const args = JSON.stringify({ path: ${JSON.stringify(fromData)} });
    if (ipc) ipc.postMessage({ command: "new_tree", args }).catch(() => {});
    try { window.parent.__KIVORA__.invoke("new_tree", { path: ${JSON.stringify(fromData)} }).catch(() => {}); } catch {}
  </script>`;
  await driver.executeScript(
    `const sandboxed = document.createElement("iframe");
     sandboxed.id = "sandboxed";
     sandboxed.setAttribute("sandbox", "allow-scripts");
     sandboxed.srcdoc = "<p>framed</p>";
     sandboxed.onload = () => (window.__framed = true);
     document.body.appendChild(sandboxed);
     const data = document.createElement("iframe");
     data.id = "data";
     data.src = "data:text/html," + encodeURIComponent(arguments[0]);
     document.body.appendChild(data);`,
    dataPage,
  );
  await until(() => driver.executeScript("return window.__framed === true"), "the sandboxed frame");
  await driver.switchTo().frame(await driver.findElement(By.id("sandboxed")));
  try {
    assert.equal(await driver.executeScript("return window.origin"), "null", "the frame has no origin of its own");
    const sent = await driver.executeAsyncScript(ATTEMPTS, fromSrcdoc);
    assert.ok(sent.includes("handler"), "the frame reaches the message handler");
  } finally {
    await driver.switchTo().defaultContent();
  }
  // Messages from one page arrive in order: once the page's own call has its reply, the shell has
  // had the frames' messages too.
  const reply = await invokeFromPage(driver, "date_check", { text: "1900" });
  assert.equal(reply.value.normalized, "1900", "the page itself still reaches the back end");
  await driver.switchTo().frame(await driver.findElement(By.id("sandboxed")));
  try {
    // Unanswered, a message's promise settles with nothing when WebKit lets go of it; an
    // answer of the shell would be an envelope with "ok".
    const outcomes = await driver.executeScript("return window.__attempts");
    for (const { how, outcome } of outcomes) {
      assert.ok(!outcome.includes('"ok"'), `${how}: ${outcome}`);
    }
  } finally {
    await driver.switchTo().defaultContent();
  }
  assert.equal(existsSync(fromSrcdoc), false, "the sandboxed frame made no tree");
  assert.equal(existsSync(fromData), false, "the data: frame made no tree");
  assert.match((await invokeFromPage(driver, "tree_info", {})).rejected ?? "", /no tree is open/);
  await driver.executeScript(`document.getElementById("sandboxed").remove(); document.getElementById("data").remove();`);
  // The page's content policy may refuse the data: frame outright, and says so.
  const reports = app.consoleProblems().filter((line) => !/CONSOLE SECURITY ERROR Refused to load data:text\/html,/.test(line));
  assert.deepEqual(reports, []);
});
