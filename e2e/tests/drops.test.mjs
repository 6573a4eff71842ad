// Files dragged from another program onto a window reach the page as the four drag events with
// their paths, not as browser file objects. The pointer is moved with XTEST (xdotool), from a
// window that offers the files as a file manager does.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { startApp, WAIT_MS } from "../support.mjs";

const files = mkdtempSync(join(tmpdir(), "kivora-drops-"));
const ged = join(files, "Smith family.ged");
const notes = join(files, "notes.txt");
// Right of the program's window (1600 wide at the top left of the bare display).
const SOURCE = { x: 1680, y: 100 };
let app;
let source;

before(async () => {
  writeFileSync(ged, "0 HEAD\n0 TRLR\n");
  writeFileSync(notes, "");
  app = await startApp();
  const where = [String(SOURCE.x), String(SOURCE.y)];
  source = spawn(process.env.KIVORA_DRAG_SOURCE, [...where, ged, notes], {
    env: app.env,
    stdio: ["ignore", "pipe", "inherit"],
  });
  await new Promise((resolve, reject) => {
    source.once("exit", (code) => reject(new Error(`the drag source ended with ${code}`)));
    source.stdout.on("data", (chunk) => {
      if (String(chunk).includes("ready")) resolve();
    });
  });
  await app.driver.executeScript(
    `window.__drags = [];
     for (const name of ["drag-enter", "drag-over", "drag-drop", "drag-leave"]) {
       window.__KIVORA__.listen(name, (e) => window.__drags.push([e.event, e.payload]));
     }`,
  );
});

after(async () => {
  source?.kill();
  await app?.stop();
  rmSync(files, { recursive: true, force: true });
});

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Presses on the drag source, moves through `points` and lets go at the last one.
async function drag(points) {
  const x = (...args) => spawnSync("xdotool", args.map(String), { env: app.env });
  x("mousemove", "--sync", SOURCE.x + 100, SOURCE.y + 100);
  x("mousedown", 1);
  // Past the drag threshold within the source first, then on in steps the display reports.
  for (let step = 1; step <= 4; step++) {
    x("mousemove", "--sync", SOURCE.x + 100 - 10 * step, SOURCE.y + 100);
    await pause(50);
  }
  for (const [px, py] of points) {
    x("mousemove", "--sync", px, py);
    await pause(150);
  }
  x("mouseup", 1);
  await pause(500);
}

async function drags() {
  const deadline = Date.now() + WAIT_MS;
  let seen = [];
  for (;;) {
    seen = [...seen, ...(await app.driver.executeScript("return window.__drags.splice(0)"))];
    const last = seen.at(-1)?.[0];
    if (last === "drag-drop" || last === "drag-leave" || Date.now() > deadline) return seen;
    await pause(100);
  }
}

test("files dropped on the window reach the page with their paths", async () => {
  await drag([
    [1500, 400],
    [1200, 420],
    [900, 450],
  ]);
  const paths = { paths: [ged, notes] };
  const events = await drags();
  assert.deepEqual(events[0], ["drag-enter", paths]);
  assert.deepEqual(events.at(-1), ["drag-drop", paths]);
  // In between the pointer only moved: no leave, whatever the display reported before the drop.
  for (const event of events.slice(1, -1)) assert.deepEqual(event, ["drag-over", null]);
});

test("files dragged over the window and back out end in a leave, without a drop", async () => {
  await drag([
    [1400, 400],
    [1000, 420],
    [1400, 400],
    [SOURCE.x + 100, SOURCE.y + 100],
  ]);
  const events = await drags();
  assert.deepEqual(events[0], ["drag-enter", { paths: [ged, notes] }]);
  assert.deepEqual(events.at(-1), ["drag-leave", null]);
  assert.ok(!events.some(([name]) => name === "drag-drop"));
});
