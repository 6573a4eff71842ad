// The chart designer on a large tree in the real program under Xvfb: 100,000 generated people,
// person 1 heading a line of eleven generations (6,142 people with the spouses). Five times each:
// the Extended Family Chart of that line (about 6,000 boxes) from the change of its descendant
// generations to its pages in view drawn; the Vertical Pedigree of 15 generations with empty
// branches (65,535 boxes) from the change (from 3 generations) to its refusal shown; and once each
// the line's chart (16,384 pixels wide) and a fan chart at 400 % (past 16,384 pixels on both sides
// at 150 dpi, so at the 120,000,000-pixel limit) as PNG, from Export PNG… to "PNG saved to", with
// the picture's size read back and the web process's memory meanwhile. Each timed change includes the designer's
// 250 ms settling. `node bench/charts.mjs` with KIVORA_BINARY naming the program
// (KIVORA_BENCH_PEOPLE for another size). It is a script, not a test: no timing is asserted.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { click, setField } from "../publish_support.mjs";
import { answerFileDialog, importedTree, pressButton, showWorkspace, startSettledOn, until } from "../support.mjs";
import { writeGeneratedTree } from "./generatedTree.mjs";

const people = Number(process.env.KIVORA_BENCH_PEOPLE ?? 100_000);
const runs = 5;
const home = mkdtempSync(join(tmpdir(), "kivora-bench-charts-"));
const tree = join(home, "Large.kvr");
const gedcom = join(home, "large.ged");
const within = ".chart-options";

// Types `value` into the number field `label` and gives the milliseconds until `done()` holds
// in the page (checked each frame).
function changeUntil(driver, label, value, done) {
  return driver.executeAsyncScript(
    `const [label, value, finish] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
     const done = ${done};
     const field = [...document.querySelectorAll(".chart-options label")].find((l) => l.textContent.trim().startsWith(label)).querySelector("input");
     const before = { line: document.querySelector(".chart-size")?.textContent ?? "", pages: new Set(document.querySelectorAll(".chart-page svg")) };
     const started = performance.now();
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, String(value));
     field.dispatchEvent(new Event("input", { bubbles: true }));
     field.dispatchEvent(new FocusEvent("focusout", { bubbles: true }));
     const check = () => (done(before) ? finish(performance.now() - started) : requestAnimationFrame(check));
     requestAnimationFrame(check);`,
    label,
    value,
  );
}

// The chart laid out anew and a page in view drawn from it.
const drawnAnew = `(before) => {
  const line = document.querySelector(".chart-size")?.textContent ?? "";
  return line !== before.line && !line.includes("updating") && [...document.querySelectorAll(".chart-page[data-drawn=true] svg")].some((svg) => !before.pages.has(svg));
}`;
const refused = `() => (document.querySelector(".chart-pages-pane")?.textContent ?? "").includes("more than the 20,000 that can be drawn")`;

// The memory the program's web process holds now, in MiB: the process that runs with this
// benchmark's home folder.
function webMiB() {
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/comm`, "utf8").startsWith("WebKitWebProces")) continue;
      if (!readFileSync(`/proc/${pid}/environ`, "latin1").split("\0").includes(`HOME=${home}`)) continue;
      return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]) / 1024;
    } catch {
      // A process that ended meanwhile.
    }
  }
  return 0;
}

// Exports the chart shown as PNG and tells its size, the time to "PNG saved to" and the most
// memory the web process took meanwhile.
async function exportPng(app, png, what) {
  const { driver } = app;
  const before = webMiB();
  let most = before;
  // Sampled apart from the driver, whose calls wait while the page is busy.
  const sampler = setInterval(() => (most = Math.max(most, webMiB())), 100);
  const started = Date.now();
  await click(driver, "Export PNG…", within);
  await answerFileDialog(app, png);
  // The picture may take minutes on a loaded machine: longer than the tests' waits.
  while (!(await driver.executeScript(`return /PNG saved to|Could not save the image|cannot draw|too large/.test(document.querySelector(".chart-pages-pane")?.textContent ?? "")`))) {
    if (Date.now() - started > 10 * 60 * 1000) throw new Error("no answer to Export PNG… in ten minutes");
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  clearInterval(sampler);
  const said = await driver.executeScript(`return [...document.querySelectorAll(".chart-pages-pane [role=status], .chart-pages-pane [role=alert]")].map((line) => line.textContent).join(" ")`);
  const bytes = readFileSync(png);
  console.log(`${what} as PNG: ${bytes.readUInt32BE(16)} x ${bytes.readUInt32BE(20)} pixels, ${(bytes.length / 2 ** 20).toFixed(1)} MiB, ${Date.now() - started} ms from Export PNG… to "${said.trim()}" (dialog answered by xdotool included); the web process held ${before.toFixed(0)} MiB before, at most ${(most - before).toFixed(0)} MiB more meanwhile`);
  console.log(`load ${loadavg()[0].toFixed(1)}`);
}

const median = (values) => values.toSorted((a, b) => a - b)[Math.floor(values.length / 2)];

async function openChart(app, label) {
  const { driver } = app;
  await pressButton(driver, ".subnav button", "Collection");
  await pressButton(driver, ".publish-categories button", "Charts");
  await pressButton(driver, ".publish-kinds button", label);
  await until(() => driver.executeScript(`return document.querySelector(".publish-entry h3")?.textContent === arguments[0]`, label), `${label} chosen`);
  await pressButton(driver, ".publish-entry button", "Create Chart");
  await until(() => driver.executeScript(`return Boolean(document.querySelector(".chart-options"))`), "the chart designer");
  await setField(driver, "Primary person", 1, within);
}

// Alternates a field between two values, timing each change to `done`.
async function timeChanges(driver, label, values, done) {
  const times = [];
  for (let run = 0; run < runs; run += 1) times.push(await changeUntil(driver, label, values[run % 2], done));
  return times;
}

try {
  writeGeneratedTree(gedcom, people, 11);
  await importedTree({ home, tree, gedcom });
  const app = await startSettledOn({ home, tree, scriptTimeout: 10 * 60 * 1000 });
  try {
    const { driver } = app;
    await showWorkspace(app, "publish", "ctrl+6");
    await openChart(app, "Extended Family Chart");
    await setField(driver, "Generations: Ancestors", 0, within);
    await setField(driver, "Generations: Descendants", 10, within);
    await until(() => driver.executeScript(`return document.querySelector(".chart-page[data-drawn=true] svg") && !document.querySelector(".chart-size").textContent.includes("updating")`), "the first chart");
    const extended = await timeChanges(driver, "Generations: Descendants", [11, 10], drawnAnew);
    const boxes = await driver.executeScript(`return document.querySelector(".chart-size").textContent`);
    console.log(`${people} people, Extended Family Chart of person 1's line (${boxes}): change to pages in view drawn, median ${median(extended).toFixed(0)} ms over ${runs} (${extended.map((ms) => ms.toFixed(0)).join(", ")}; target < 1 s)`);
    console.log(`load ${loadavg()[0].toFixed(1)}`);

    await setField(driver, "Generations: Descendants", 11, within);
    await until(() => driver.executeScript(`return !document.querySelector(".chart-size").textContent.includes("updating")`), "the line's chart");
    await exportPng(app, join(home, "line.png"), "the line's chart");

    // A fan of six generations with its empty branches at 400 %: past 16,384 pixels on both
    // sides at 150 dpi, so drawn at the 120,000,000-pixel limit.
    await openChart(app, "Family Tree Chart");
    await setField(driver, "Generations", 6, within);
    await setField(driver, "Include empty branches", true, within);
    await setField(driver, "Scale (%)", 400, within);
    await until(() => driver.executeScript(`const line = document.querySelector(".chart-size")?.textContent ?? ""; return / x [\\d.]+$/.test(line) && !line.includes("updating") && line.includes("Chart size")`), "the fan chart");
    await exportPng(app, join(home, "fan.png"), "the fan chart at 400 %");

    await openChart(app, "Vertical Pedigree Chart");
    await setField(driver, "Include empty branches", true, within);
    const refusals = [];
    for (let run = 0; run < runs; run += 1) {
      await changeUntil(driver, "Generations", 3, drawnAnew);
      refusals.push(await changeUntil(driver, "Generations", 15, refused));
    }
    console.log(`Vertical Pedigree of 15 generations with empty branches: change from 3 generations to the refusal shown, median ${median(refusals).toFixed(0)} ms over ${runs} (${refusals.map((ms) => ms.toFixed(0)).join(", ")}; target < 200 ms after the 250 ms settling)`);
    console.log(`load ${loadavg()[0].toFixed(1)}`);
  } finally {
    await app.stop();
  }
} finally {
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}
