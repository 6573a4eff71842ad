// Calls from the page: what the back end refuses arrives as the text the user reads, and the
// bytes of a file as binary data.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { invokeFromPage, useApp } from "../support.mjs";

const app = useApp();

test("commands that do not exist are not found", async () => {
  for (const name of ["foo", "Undo", "date_check "]) {
    assert.deepEqual(await invokeFromPage(app.driver, name, {}), {
      rejected: `Command ${name} not found`,
    });
  }
});

test("a missing or malformed argument names the key and the command", async () => {
  assert.deepEqual(await invokeFromPage(app.driver, "date_check", {}), {
    rejected: "invalid args `text` for command `date_check`: command date_check missing required key text",
  });
  assert.deepEqual(await invokeFromPage(app.driver, "date_check", { text: "1900", doubleCutoff: 20.0 }), {
    value: { normalized: "1900", error: null, notes: [] },
  });
  assert.deepEqual(await invokeFromPage(app.driver, "date_check", { text: 5 }), {
    rejected: "invalid args `text` for command `date_check`: invalid type: integer `5`, expected a string",
  });
});

test("the page can reach nothing but its own bridge", async () => {
  const keys = await app.driver.executeScript("return Object.getOwnPropertyNames(window.__KIVORA__).sort()");
  assert.deepEqual(keys, ["invoke", "label", "listen"]);
  const replaced = await app.driver.executeScript(
    "try { window.__KIVORA__ = null; } catch (e) {} return typeof window.__KIVORA__.invoke;",
  );
  assert.equal(replaced, "function");
});

test("listening resolves to a function that ends the subscription", async () => {
  const seen = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const seen = [];
    const event = (payload) =>
      window.dispatchEvent(new CustomEvent("kivora-event", { detail: { event: "tree-changed", payload } }));
    window.__KIVORA__.listen("tree-changed", (e) => seen.push(e.payload)).then((unlisten) => {
      event(1);
      unlisten();
      event(2);
      done(seen);
    });`);
  assert.deepEqual(seen, [1]);
});

test("the bytes of a media file reach the page as binary data", async () => {
  const folder = mkdtempSync(join(tmpdir(), "kivora-media-"));
  try {
    const letter = join(folder, "letter.txt");
    writeFileSync(letter, "Dear Ann");
    const opened = await invokeFromPage(app.driver, "new_tree", { path: join(folder, "Lee.kvr") });
    assert.equal(opened.rejected, undefined);
    const added = await invokeFromPage(app.driver, "media_add", { sourcePath: letter });
    assert.equal(added.rejected, undefined);
    const received = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       window.__KIVORA__.invoke("media_file", { id: arguments[0] }).then(
         (value) => done({ binary: value instanceof ArrayBuffer, bytes: Array.from(new Uint8Array(value)) }),
         (error) => done({ rejected: error }));`,
      added.value.id,
    );
    assert.deepEqual(received, { binary: true, bytes: [...Buffer.from("Dear Ann")] });
    assert.deepEqual(await invokeFromPage(app.driver, "media_file", { id: 99 }), {
      rejected: "Query returned no rows",
    });
  } finally {
    await invokeFromPage(app.driver, "close_tree", {});
    rmSync(folder, { recursive: true, force: true });
  }
});
