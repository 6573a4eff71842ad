// The window on a tree of 100,000 people, in the real program under Xvfb: how soon after the
// start the launch tree is named and counted, how long a workspace switch takes from the click
// to the next frame (worst of 20), and how smoothly the People list scrolls from end to end
// (the gaps between frames, since WebKit has no Long Tasks API, and the frames painted with
// rows missing), set against the same scroll of a page that only moves copies of the rows, and
// under the mouse wheel turned through the display (xdotool).
// `node bench/shell.mjs` with KIVORA_BINARY naming the program; KIVORA_BENCH_PEOPLE people
// (default 100000). It is a script, not a test: no timing is asserted.
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { FRAME_GAPS, frameGapFloor, gapRatios, gapSummary, importedTree, startApp } from "../support.mjs";

const people = Number(process.env.KIVORA_BENCH_PEOPLE ?? 100000);
// Pixels a frame: ten rows, a brisk scroll of 600 rows a second.
const scrollStep = Number(process.env.KIVORA_BENCH_SCROLL ?? 280);
const home = mkdtempSync(join(tmpdir(), "kivora-bench-shell-"));
const tree = join(home, "Big.kvr");
const gedcom = join(home, "big.ged");

// Every person with a name, a sex and a birth; one family in ten links two of them.
function writeGedcom() {
  const lines = ["0 HEAD", "1 GEDC", "2 VERS 5.5.1", "1 CHAR UTF-8"];
  for (let id = 1; id <= people; id += 1) {
    lines.push(`0 @I${id}@ INDI`, `1 NAME Person${id} /Surname${id % 997}/`, `1 SEX ${id % 2 ? "M" : "F"}`);
    lines.push("1 BIRT", `2 DATE ${1700 + (id % 300)}`);
  }
  for (let id = 1; id + 1 <= people; id += 20) lines.push(`0 @F${id}@ FAM`, `1 HUSB @I${id}@`, `1 WIFE @I${id + 1}@`);
  lines.push("0 TRLR", "");
  writeFileSync(gedcom, lines.join("\n"));
}

async function makeTree() {
  writeGedcom();
  await importedTree({ home, tree, gedcom });
}

// Waits in the page, frame by frame, until the strip names the tree and the status bar counts it.
async function launchNamedAndCounted() {
  const app = await startApp({ home, args: [tree] });
  await app.driver.manage().setTimeouts({ script: 60000 });
  const at = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const look = () => {
      const named = document.querySelector(".tree-selector strong");
      const counted = document.querySelector(".modern-status-stats");
      if (named && counted && counted.textContent.includes("people")) done(performance.timeOrigin + performance.now());
      else requestAnimationFrame(look);
    };
    look();`);
  return { app, ms: at - app.launchedAt };
}

// Clicks a workspace tab in the page and times until the frame after the change.
function switchTimes(driver, rounds) {
  return driver.executeAsyncScript(
    `const [rounds, done] = [arguments[0], arguments[arguments.length - 1]];
     const tab = (label) => [...document.querySelectorAll(".ws-tab")].find((b) => b.textContent.includes(label));
     const times = [];
     const next = () => {
       if (times.length === rounds) return done(times);
       const label = times.length % 2 === 0 ? "Plan" : "People";
       // Let the previous workspace settle a moment, as a user would.
       setTimeout(() => {
         const started = performance.now();
         tab(label).click();
         const drawn = performance.now() - started;
         requestAnimationFrame(() => {
           times.push([performance.now() - started, drawn]);
           next();
         });
       }, 150);
     };
     next();`,
    rounds,
  );
}

// Scrolls the People list a stretch each frame until it stands at its last row, with every
// person loaded, and gives the gaps between the frames drawn meanwhile.
function scrollGaps(driver, total, scrollStep) {
  return driver.executeAsyncScript(
    `const [total, step, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
     ${FRAME_GAPS}
     const list = document.querySelector(".virtual-list");
     const atEnd = () => {
       const rows = list.querySelector("[role=option]:last-child")?.getAttribute("aria-setsize");
       return Number(rows) >= total && list.scrollTop + list.clientHeight >= list.scrollHeight - 1;
     };
     list.focus();
     frameGaps(list, step, atEnd, done, () => rowsLeaveBlank(list));`,
    total,
    scrollStep,
  );
}

// Turns the mouse wheel over the People list, a notch every 10 ms for `ms`, through the display
// as a user's wheel arrives, and gives the gaps between the frames drawn meanwhile and how many
// of them were painted with rows missing.
async function wheelGaps(app, ms) {
  const { driver, env } = app;
  const x = (args) => spawnSync("xdotool", args, { env, encoding: "utf8" });
  const shown = x(["search", "--name", "Kivora"]).stdout.trim().split("\n")[0];
  const [left, top] = await driver.executeScript(`
    const place = document.querySelector(".virtual-list").getBoundingClientRect();
    return [place.left + place.width / 2, place.top + place.height / 2 + window.outerHeight - window.innerHeight];`);
  x(["windowfocus", "--sync", shown]);
  x(["mousemove", "--window", shown, String(Math.round(left)), String(Math.round(top))]);
  const watched = driver.executeAsyncScript(
    `const [ms, done] = [arguments[0], arguments[arguments.length - 1]];
     ${FRAME_GAPS}
     const list = document.querySelector(".virtual-list");
     const end = performance.now() + ms;
     frameGaps(list, 0, () => performance.now() > end, done, () => rowsLeaveBlank(list));`,
    ms,
  );
  const wheel = spawn("xdotool", ["click", "--repeat", String(Math.ceil(ms / 10)), "--delay", "10", "5"], { env });
  try {
    const result = await watched;
    return { gaps: result.gaps.slice(1), blanks: result.blanks };
  } finally {
    wheel.kill();
  }
}

try {
  await makeTree();
  const { app, ms } = await launchNamedAndCounted();
  try {
    const { driver } = app;
    await driver.manage().setTimeouts({ script: 10 * 60 * 1000 });
    // The launch's own work (the first page of people, the recent trees, the menus) done first.
    await driver.sleep(2000);
    const switches = await switchTimes(driver, 20);
    const times = switches.map(([total]) => total);
    const drawing = switches.map(([, drawn]) => drawn);
    await driver.executeScript(`[...document.querySelectorAll(".ws-tab")].find((b) => b.textContent.includes("People")).click()`);
    await driver.wait(() => driver.executeScript("return document.querySelector('.virtual-list [role=option]') !== null"), 30000);
    const loadBefore = loadavg()[0].toFixed(1);
    const wheel = await wheelGaps(app, 8000);
    await driver.executeScript(`document.querySelector(".virtual-list").scrollTop = 0`);
    const scrolled = await scrollGaps(driver, people, scrollStep);
    const list = { gaps: scrolled.gaps.slice(1), blanks: scrolled.blanks };
    const floor = await frameGapFloor(driver, ".virtual-list", list.gaps.length, scrollStep);
    const load = loadavg()[0].toFixed(1);
    console.log(`launch tree named and counted: ${ms.toFixed(0)} ms after launch (target < 1500 ms)`);
    console.log(
      `workspace switch, click to next frame: worst ${Math.max(...times).toFixed(1)} ms, median ` +
        `${times.toSorted((a, b) => a - b)[10].toFixed(1)} ms over 20 (target < 100 ms): ${times.map((t) => t.toFixed(0)).join(" ")}; ` +
        `of them the page's own work (the click's handling and React's drawing): worst ${Math.max(...drawing).toFixed(1)} ms`,
    );
    console.log(`People list under the wheel for 8 s: ${gapSummary(wheel)}`);
    console.log(`People list end to end, ${scrollStep} px a frame: ${gapSummary(list)} (target ≤ 1 % over 20 ms, none over 50 ms)`);
    console.log(`the floor, copies of its rows moved by script the same way: ${gapSummary(floor)}; load ${loadBefore} before, ${load} after`);
    console.log(`People list end to end against the floor: ${gapRatios(list, floor)}`);
  } finally {
    await app.stop();
  }
} finally {
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}
