// The Media workspace in the real program under Xvfb, on a tree of 10,000 media items (the first
// 40 of them 1600 × 1200 JPEGs, the rest files not found): the collection painted after the
// list's reply, a filter keystroke filtered and drawn in the page and painted, the first
// screenful of 40 thumbnails, a slideshow step, and the grid scrolled end to end against its
// floor (copies of the rows in view moved by script, `frameGapFloor`) in the same run, five runs.
// `node bench/media.mjs` in `e2e/` with KIVORA_BINARY naming the program; KIVORA_BENCH_MEDIA items
// (default 10000); KIVORA_BENCH_ONLY=collection stops after the collection and its thumbnails,
// KIVORA_BENCH_ONLY=filter shows the collection once and times only the filter keystroke.
// It is a script, not a test: no timing is asserted.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { basename, join } from "node:path";
import { Key } from "selenium-webdriver";
import { FRAME_GAPS, frameGapFloor, gapSummary, importedTree, keystrokeTimes, pressOnDisplay, startApp, startSettledOn, timesSummary, until } from "../support.mjs";

const items = Number(process.env.KIVORA_BENCH_MEDIA ?? 10000);
const pictures = 40;
const rounds = 20;
const runs = 5;
const scrollStep = Number(process.env.KIVORA_BENCH_SCROLL ?? 280);
// The room under the grid's last row.
const GRID_GAP = 12;
// The search is typed as "7" and Backspace, and every item's path holds the folder's name: a "7"
// in it would leave every item shown either way.
function scratchFolder() {
  for (;;) {
    const folder = mkdtempSync(join(tmpdir(), "kivora-bench-media-"));
    if (!basename(folder).includes("7")) return folder;
    rmSync(folder, { recursive: true });
  }
}
const home = scratchFolder();
const tree = join(home, "Media.kvr");
const gedcom = join(home, "media.ged");
const folder = join(home, "pictures");

// A 1600 × 1200 JPEG drawn by the page itself (no image tool on the machine), a gradient with
// noise so that it decodes as a photograph would.
async function makeJpeg() {
  const app = await startApp({ home });
  try {
    await app.driver.manage().setTimeouts({ script: 60000 });
    const base64 = await app.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const canvas = document.createElement("canvas");
      canvas.width = 1600;
      canvas.height = 1200;
      const context = canvas.getContext("2d");
      const gradient = context.createLinearGradient(0, 0, 1600, 1200);
      gradient.addColorStop(0, "#7a4"); gradient.addColorStop(1, "#247");
      context.fillStyle = gradient;
      context.fillRect(0, 0, 1600, 1200);
      for (let dot = 0; dot < 40000; dot += 1) {
        context.fillStyle = \`hsl(\${dot % 360} 50% 50%)\`;
        context.fillRect((dot * 7919) % 1600, (dot * 104729) % 1200, 4, 4);
      }
      canvas.toBlob((blob) => {
        const reader = new FileReader();
        reader.onload = () => done(reader.result.split(",")[1]);
        reader.readAsDataURL(blob);
      }, "image/jpeg", 0.9);`);
    return Buffer.from(base64, "base64");
  } finally {
    await app.stop();
  }
}

async function makeTree() {
  mkdirSync(folder);
  const jpeg = await makeJpeg();
  const lines = ["0 HEAD", "1 GEDC", "2 VERS 5.5.1", "1 CHAR UTF-8", "0 @I1@ INDI", "1 NAME Ann /Archive/"];
  for (let id = 1; id <= pictures; id += 1) lines.push(`1 OBJE @M${id}@`);
  for (let id = 1; id <= items; id += 1) {
    const name = String(id).padStart(5, "0");
    const file = id <= pictures ? join(folder, `photo${name}.jpg`) : join(home, "gone", `scan${name}.jpg`);
    if (id <= pictures) writeFileSync(file, jpeg);
    lines.push(`0 @M${id}@ OBJE`, `1 FILE ${file}`, "2 FORM jpg", `2 TITL Item ${name}`);
  }
  lines.push("0 TRLR", "");
  writeFileSync(gedcom, lines.join("\n"));
  await importedTree({ home, tree, gedcom });
}

// The time `list_media` takes to answer the page, called as the view calls it.
function replyTime(driver) {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const started = performance.now();
    window.__KIVORA__.invoke("list_media", {}).then(() => done(performance.now() - started));`);
}

// The Media tab clicked (from People) to the end of the first frame with the collection's cells,
// and to the frame with every picture in the page drawn as its thumbnail (cold only on the first
// showing: the thumbnails stay cached).
async function collectionShown(app) {
  const label = () => app.driver.executeScript("return document.querySelector('.content')?.getAttribute('aria-label')");
  await until(async () => (await label()) === "people workspace" || (pressOnDisplay(app, "ctrl+2"), false), "the people workspace");
  await app.driver.sleep(300);
  return app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const started = performance.now();
    [...document.querySelectorAll(".ws-tab")].find((tab) => tab.textContent.includes("Media")).click();
    let painted = 0;
    const loading = () => [...document.querySelectorAll(".media-thumb")].some((frame) => frame.textContent === "Loading…");
    const look = () => {
      if (!painted && document.querySelector(".media-cell")) requestAnimationFrame(() => (painted = performance.now() - started));
      if (painted && !loading()) return requestAnimationFrame(() => done([painted, performance.now() - started, document.querySelectorAll(".media-thumb img:not([hidden])").length]));
      requestAnimationFrame(look);
    };
    look();`);
}

// A key to the next slide, to the frame that shows its picture.
async function slideSteps(app) {
  const { driver } = app;
  await driver.executeScript("[...document.querySelectorAll('.media-toolbar button')].find((button) => button.textContent === 'Slideshow').click()");
  await until(() => driver.executeScript("return document.querySelector('.media-slide-current img')?.complete === true"), "the first slide");
  await driver.actions().sendKeys(Key.SPACE).perform();
  const times = [];
  for (let round = 0; round < rounds; round += 1) {
    times.push(
      await driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        const before = document.querySelector(".media-slide-line").textContent;
        const started = performance.now();
        document.querySelector(".media-slide").dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowRight", bubbles: true }));
        const look = () => {
          const image = document.querySelector(".media-slide-current img");
          if (document.querySelector(".media-slide-line").textContent !== before && image?.complete && image.naturalWidth > 0) requestAnimationFrame(() => done(performance.now() - started));
          else requestAnimationFrame(look);
        };
        look();`),
    );
  }
  await driver.actions().sendKeys(Key.ESCAPE).perform();
  return times;
}

function gridScroll(driver) {
  return driver.executeAsyncScript(
    `const [step, done] = [arguments[0], arguments[arguments.length - 1]];
     ${FRAME_GAPS}
     const grid = document.querySelector(".media-grid");
     grid.scrollTop = 0;
     // The page's own work for each scroll event: the window's capturing listener runs first,
     // the grid's own after the view has drawn the new rows.
     const handled = [];
     let started = 0;
     const start = () => { started = performance.now(); };
     const end = () => handled.push(performance.now() - started);
     window.addEventListener("scroll", start, true);
     grid.addEventListener("scroll", end);
     const atEnd = () => grid.scrollTop + grid.clientHeight >= grid.scrollHeight - 1;
     frameGaps(grid, step, atEnd, (result) => {
       window.removeEventListener("scroll", start, true);
       grid.removeEventListener("scroll", end);
       done({ gaps: result.gaps.slice(1), blanks: result.blanks, handled });
     }, () => rowsLeaveBlank(grid, ".media-grid-row", ${GRID_GAP}));`,
    scrollStep,
  );
}

const median = (values) => values.toSorted((a, b) => a - b)[Math.floor(values.length / 2)];
const share = (gaps) => gaps.filter((gap) => gap > 20).length / gaps.length;

try {
  await makeTree();
  const app = await startSettledOn({ home, tree, scriptTimeout: 3 * 60 * 1000 });
  try {
    const { driver } = app;
    const shown = [];
    const replies = [];
    const only = process.env.KIVORA_BENCH_ONLY;
    for (let round = 0; round < (only === "filter" ? 1 : 5); round += 1) {
      replies.push(await replyTime(driver));
      shown.push(await collectionShown(app));
    }
    const painted = shown.map(([ms]) => ms);
    const afterReply = painted.map((ms, index) => ms - replies[index]);
    const [, thumbnails, drawn] = shown[0];
    if (only === "collection") {
      console.log(`first screenful, ${drawn} thumbnails drawn after the Media tab's click: ${thumbnails.toFixed(0)} ms; load ${loadavg()[0].toFixed(1)}`);
    } else if (only === "filter") {
      const loadBefore = loadavg()[0].toFixed(1);
      const [handled, keyPainted] = await keystrokeTimes(driver, ".media-filters input[type=search]", rounds);
      console.log(
        `filter keystroke filtered and drawn in the page: ${timesSummary(handled)} (target < 8 ms); painted after the input: ${timesSummary(keyPainted)}; ` +
          `load ${loadBefore} before, ${loadavg()[0].toFixed(1)} after`,
      );
      // The keys in turn narrow the collection ("7") and bring every item back (Backspace).
      const keys = (parity) => handled.filter((_, index) => index % 2 === parity).map((ms) => ms.toFixed(0)).join(" ");
      console.log(`in the page, key by key: "7" ${keys(0)} ms; Backspace ${keys(1)} ms`);
    } else {
      const [handled, keyPainted] = await keystrokeTimes(driver, ".media-filters input[type=search]", rounds);
      await driver.executeScript("const box = document.querySelector('.media-filters input[type=search]'); box.blur();");
      const slides = await slideSteps(app);
      const loadBefore = loadavg()[0].toFixed(1);
      const measured = [];
      const floors = [];
      for (let run = 0; run < runs; run += 1) {
        const scrolled = await gridScroll(driver);
        measured.push(scrolled);
        // The floor copies the rows drawn mid-way, where the view has its overscan on both sides
        // (at the top only below), so that its copies cover the view as the grid's rows do.
        await driver.executeAsyncScript(`
          const done = arguments[arguments.length - 1];
          const grid = document.querySelector(".media-grid");
          grid.scrollTop = grid.scrollHeight / 2;
          requestAnimationFrame(() => requestAnimationFrame(done));`);
        const pitch = await driver.executeScript(
          "const tops = [...document.querySelectorAll('.media-grid-row')].map((row) => row.offsetTop).sort((a, b) => a - b); return tops[1] - tops[0]",
        );
        floors.push(await frameGapFloor(driver, ".media-grid", scrolled.gaps.length, scrollStep, { rowSelector: ".media-grid-row", overscan: Math.ceil(300 / pitch), slack: GRID_GAP }));
        await driver.executeAsyncScript(`
          const done = arguments[arguments.length - 1];
          document.querySelector(".media-grid").scrollTop = 0;
          requestAnimationFrame(() => requestAnimationFrame(done));`);
      }
      const load = loadavg()[0].toFixed(1);
      const cells = await driver.executeScript("return document.querySelector('.media-count').textContent");
      console.log(
        `collection (${cells}): Media tab clicked to the first frame with cells ${timesSummary(painted)}; list_media's own reply ${timesSummary(replies)}; ` +
          `so painted after the reply ${timesSummary(afterReply)} (target < 300 ms)`,
      );
      console.log(`first screenful, ${drawn} thumbnails of 1600 × 1200 JPEGs, drawn after the Media tab's click: ${thumbnails.toFixed(0)} ms (target < 1 s)`);
      console.log(`filter keystroke filtered and drawn in the page: ${timesSummary(handled)} (target < 8 ms); painted after the input: ${timesSummary(keyPainted)}`);
      console.log(`slideshow step to the next picture painted: ${timesSummary(slides)} (target < 100 ms)`);
      measured.forEach((run, index) =>
        console.log(`grid end to end, run ${index + 1}: ${gapSummary(run)}; the page's own work a scroll event ${timesSummary(run.handled)}; floor ${gapSummary(floors[index])}`),
      );
      const shareRatio = median(measured.map((run) => share(run.gaps))) / Math.max(median(floors.map((run) => share(run.gaps))), 1 / floors[0].gaps.length);
      const longestRatio = median(measured.map((run) => Math.max(...run.gaps))) / median(floors.map((run) => Math.max(...run.gaps)));
      console.log(
        `grid against the floor, medians of ${runs} runs: share over 20 ms ×${shareRatio.toFixed(2)} (target ≤ 1.25), longest ×${longestRatio.toFixed(2)} (target ≤ 1.5); ` +
          `frames painted with cells missing ${measured.reduce((sum, run) => sum + run.blanks, 0)}; load ${loadBefore} before, ${load} after`,
      );
    }
  } finally {
    await app.stop();
  }
} finally {
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}
