// The People workspace in the real program under Xvfb, on generated trees of 100,000 people.
// Each section makes its own tree: the tree chart's people are each other's ancestors (the
// father of person n is person 2n, the mother 2n + 1, as an ahnentafel numbers them, sixteen
// generations above the first); Find Individual's, the index's and the person views' have 997
// surnames. Each figure is of 20 rounds; the index's scroll is of 5 runs, each against its floor. `node bench/people.mjs` in `e2e/` with KIVORA_BINARY naming the
// program; KIVORA_BENCH_PEOPLE people (default 100000). It is a script, not a test: no timing is
// asserted.
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { setField } from "../publish_support.mjs";
import { FRAME_GAPS, frameGapFloor, fromPalette, gapSummary, importedTree, pressOnDisplay, showWorkspace, startSettledOn, TIMED_TO_FRAME, timesSummary, until, writeGeneratedGedcom } from "../support.mjs";

const people = Number(process.env.KIVORA_BENCH_PEOPLE ?? 100000);
const rounds = 20;

// Runs `body` on the program opened on a new tree made from the GEDCOM `write` writes.
async function onGeneratedTree(name, write, body) {
  const home = mkdtempSync(join(tmpdir(), `kivora-bench-${name}-`));
  const tree = join(home, `${name}.kvr`);
  const gedcom = join(home, `${name}.ged`);
  try {
    write(gedcom);
    await importedTree({ home, tree, gedcom });
    const app = await startSettledOn({ home, tree, scriptTimeout: 10 * 60 * 1000 });
    try {
      await body(app);
    } finally {
      await app.stop();
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

// --- The tree chart --------------------------------------------------------------------------

// One surname for all, so that the list starts with Person1, the youngest.
function writeAncestors(gedcom) {
  const families = [];
  for (let n = 1; 2 * n + 1 <= people; n += 1) families.push(`0 @F${n}@ FAM`, `1 HUSB @I${2 * n}@`, `1 WIFE @I${2 * n + 1}@`, `1 CHIL @I${n}@`);
  writeGeneratedGedcom(gedcom, people, (id) => [`1 NAME Person${id} /Anc/`, `1 SEX ${id % 2 === 0 ? "M" : "F"}`, "1 BIRT", `2 DATE ${2000 - 25 * Math.floor(Math.log2(id))}`], families);
}

// In the page: clicks the chart's box `key` (a parent of the chart's person), then waits frame
// by frame until the chart stands around `wanted` with `boxes` people, and hands `done` the
// time from the click to the end of the frame after.
const CHART_ROUND = `
  const [key, wanted, boxes, done] = arguments;
  const chart = () => document.querySelector(".tree-chart-svg");
  const drawn = () => chart()?.querySelector("[aria-current=true]")?.getAttribute("aria-label").startsWith(wanted + ",")
    && chart().querySelectorAll("[role=button]").length === boxes;
  const started = performance.now();
  chart().querySelector('[data-key="' + key + '"]').dispatchEvent(new MouseEvent("click", { bubbles: true }));
  const frame = () => (drawn() ? requestAnimationFrame(() => done(performance.now() - started)) : requestAnimationFrame(frame));
  requestAnimationFrame(frame);`;

// Twenty re-rootings on a parent in two lines up from Person1, the father and the mother in
// turns, each chart of six generations whole (every person stays below 3,125).
async function chartRounds(driver, layout) {
  const times = [];
  for (const startWithMother of [false, true]) {
    await choosePerson1(driver);
    let n = 1;
    for (let round = 0; round < 10; round += 1) {
      const mother = (round % 2 === 0) === startWithMother;
      n = 2 * n + (mother ? 1 : 0);
      times.push(await driver.executeAsyncScript(CHART_ROUND, `1:${mother ? 1 : 0}`, `Person${n} Anc`, 63));
    }
  }
  console.log(`${layout} of six generations, a parent clicked to the chart painted around them: ${timesSummary(times)}`);
}

// The list follows the chosen person, so it goes back to its top for the first row.
async function choosePerson1(driver) {
  await until(
    () =>
      driver.executeScript(`
        const list = document.querySelector("[role=listbox][aria-label=People]");
        list.scrollTop = 0;
        list.dispatchEvent(new Event("scroll"));
        const first = list.querySelector("[role=option]");
        if (first?.querySelector(".people-row-name").textContent !== "Anc, Person1") return false;
        first.click();
        return true;`),
    "Person1 first in the list",
  );
  await until(() => driver.executeScript("return document.querySelector('.tree-chart-svg [aria-current=true]')?.getAttribute('aria-label').startsWith('Person1 Anc,')"), "Person1's chart");
}

async function treeChart(driver) {
  await choosePerson1(driver);
  await setField(driver, "Generations", 6, ".tree-chart-bar");
  await until(() => driver.executeScript("return document.querySelectorAll('.tree-chart-svg [role=button]').length === 63"), "a pedigree of six generations");
  await chartRounds(driver, "pedigree");
  await setField(driver, "Chart layout", "fan", ".tree-chart-bar");
  await chartRounds(driver, "fan chart");
}

// --- Find Individual -------------------------------------------------------------------------

const person = (id) => [`1 NAME Person${id} /Surname${id % 997}/`, `1 SEX ${id % 2 ? "M" : "F"}`, "1 BIRT", `2 DATE ${1700 + (id % 300)}`];

// Types each text in turn into the open Find Individual dialog, submits it and waits for the
// frame after the rows of the people found are drawn.
function findTimes(driver, texts) {
  return driver.executeAsyncScript(
    `const [texts, rounds, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
     const dialog = document.querySelector("dialog[open]");
     const field = dialog.querySelector("input[aria-label='Find text']");
     const setText = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
     const times = [];
     const listed = (text) => {
       const rows = [...dialog.querySelectorAll("tbody tr td:first-child")];
       const count = Number(/\\d+/.exec(dialog.querySelector("[role=status]").textContent)[0]);
       return count > 0 && rows.length === count && rows.every((cell) => cell.textContent.includes(text));
     };
     const next = () => {
       if (times.length === rounds) return done(times);
       const text = texts[times.length % texts.length];
       setText.call(field, text);
       field.dispatchEvent(new Event("input", { bubbles: true }));
       setTimeout(() => {
         const started = performance.now();
         dialog.querySelector("form").requestSubmit();
         const look = () => {
           if (!listed(text)) return requestAnimationFrame(look);
           requestAnimationFrame(() => {
             times.push(performance.now() - started);
             setTimeout(next, 200);
           });
         };
         requestAnimationFrame(look);
       }, 100);
     };
     next();`,
    texts,
    rounds,
  );
}


async function findIndividual(app) {
  await fromPalette(app, "Find Individual…");
  await until(() => app.driver.executeScript("return document.querySelector(\"dialog[open] input[aria-label='Find text']\") !== null"), "the Find Individual dialog");
  const load = loadavg()[0].toFixed(1);
  const times = await findTimes(app.driver, ["Surname421", "Surname422"]);
  const count = people.toLocaleString("en");
  console.log(`Find Individual by Name, ${count} people, submit to the people found painted: first ${times[0].toFixed(1)} ms, then ${timesSummary(times.slice(1))}; all ${timesSummary(times)} (load ${load}–${loadavg()[0].toFixed(1)})`);
}

// --- The index's scroll ----------------------------------------------------------------------

const INDEX = "[role=listbox][aria-label=People]";
// The rows of the index after ten "Show more people…": the first page and ten steps of 1,000.
const INDEX_ROWS = 500 + 10 * 1000;
const ROW_HEIGHT = 28;
// Pixels a frame, as the shell's benchmark scrolls its list: ten rows, 600 rows a second.
const scrollStep = 280;

const loadedRows = (driver) => driver.executeScript(`return Number(document.querySelector("${INDEX} [role=option]:last-child")?.getAttribute("aria-setsize") ?? 0)`);

// Scrolls the index a stretch each frame from its top to the end of INDEX_ROWS, and gives the
// gaps between the frames drawn meanwhile and those painted with rows missing.
function indexGaps(driver) {
  return driver.executeAsyncScript(
    `const [end, step, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
     ${FRAME_GAPS}
     const list = document.querySelector("${INDEX}");
     list.scrollTop = 0;
     frameGaps(list, step, () => list.scrollTop + list.clientHeight >= Math.min(end, list.scrollHeight) - 1, (result) => done({ gaps: result.gaps.slice(1), blanks: result.blanks }), () => rowsLeaveBlank(list));`,
    INDEX_ROWS * ROW_HEIGHT,
    scrollStep,
  );
}

const share = (gaps) => gaps.filter((gap) => gap > 20).length / gaps.length;
const median = (values) => values.toSorted((a, b) => a - b)[Math.floor(values.length / 2)];

async function indexScroll(app) {
  const { driver } = app;
  await showWorkspace(app, "people", "ctrl+2");
  await until(async () => (await loadedRows(driver)) > 0, "the People index");
  for (let step = 1; step <= 10; step += 1) {
    await until(() => driver.executeScript(`const more = [...document.querySelectorAll(".people-show-more")][0]; more?.click(); return Boolean(more);`), "Show more people…");
    await until(async () => (await loadedRows(driver)) >= 500 + step * 1000, `${step} × Show more people…`);
  }
  // Someone chosen, as when browsing: their chart and quick editor stand beside the index.
  await driver.executeScript(`document.querySelector("${INDEX}").scrollTop = 0`);
  await until(() => driver.executeScript(`document.querySelector("${INDEX} [role=option]")?.click(); return document.querySelector(".tree-chart-svg [aria-current=true]") !== null`), "the first person's chart");
  const runs = [];
  for (let run = 0; run < 5; run += 1) {
    await driver.sleep(500);
    const measured = await indexGaps(driver);
    const floor = await frameGapFloor(driver, INDEX, measured.gaps.length, scrollStep);
    const load = loadavg()[0].toFixed(1);
    console.log(`index run ${run + 1}: ${gapSummary(measured)}; floor: ${gapSummary(floor)}; load ${load}`);
    runs.push({ measured, floor });
  }
  // The floor's share counts at least one long gap, so that a floor without any gives a number.
  const shareRatio = runs.map(({ measured, floor }) => share(measured.gaps) / Math.max(share(floor.gaps), 1 / floor.gaps.length));
  const longestRatio = runs.map(({ measured, floor }) => Math.max(...measured.gaps) / Math.max(...floor.gaps));
  const blanks = runs.reduce((sum, { measured }) => sum + measured.blanks, 0);
  console.log(
    `index after ten "Show more people…", ${INDEX_ROWS.toLocaleString("en")} rows end to end at ${scrollStep} px a frame, median of 5 runs against the floor: ` +
      `share over 20 ms ×${median(shareRatio).toFixed(2)} (target ≤ 1.25), longest ×${median(longestRatio).toFixed(2)} (target ≤ 1.5); ${blanks} frames painted with rows missing (target 0)`,
  );
}

// --- The person views ------------------------------------------------------------------------

// In the page: waits frame by frame until `shown` holds, then notes the end of that frame in
// `window.__painted` (the wall clock, which the script shares with this process).
const watch = (shown) => `
  window.__painted = null;
  const frame = () => (${shown} ? requestAnimationFrame(() => (window.__painted = Date.now())) : requestAnimationFrame(frame));
  requestAnimationFrame(frame);`;

// In the page: `timed`, handing the time to the script's own `done`.
const TIMED = `${TIMED_TO_FRAME}
  const done = arguments[arguments.length - 1];`;

const INDEX_AND_EDITOR = "document.querySelector('[role=listbox][aria-label=People] [role=option] .people-row-name') !== null && document.querySelector('input[aria-label=\"Person name\"]') !== null";

async function keyToPeople(app) {
  const { driver } = app;
  await driver.executeScript(watch(INDEX_AND_EDITOR));
  const started = Date.now();
  pressOnDisplay(app, "ctrl+2");
  const painted = await until(() => driver.executeScript("return window.__painted"), "the People workspace painted");
  return painted - started;
}

async function backToPlan(app) {
  await until(async () => {
    if (await app.driver.executeScript("return document.querySelector('.content')?.getAttribute('aria-label') === 'plan workspace'")) return true;
    pressOnDisplay(app, "ctrl+1");
    return false;
  }, "the Plan workspace");
}

// Ctrl+2 (through the display, timed on the wall clock from just before xdotool starts) to the
// index and quick editor painted; a row clicked to the person page painted; a name entered in
// the quick editor to its index row repainted.
async function personViews(app) {
  const { driver } = app;
  // Ctrl+2 (through the display, as a keyboard sends it) to the index and editor painted.
  const opened = [];
  for (let round = 0; round < rounds; round += 1) {
    await backToPlan(app);
    await driver.sleep(300);
    opened.push(await keyToPeople(app));
  }
  console.log(`Ctrl+2 to index and editor painted (xdotool's start included): ${timesSummary(opened)}`);

  // A person chosen in the index, to the frame that shows their page.
  await until(() => driver.executeScript("const status = document.querySelector('.modern-status-person'); status?.click(); return status !== null"), "the profile");
  await until(() => driver.executeScript("const tab = [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === 'Profile'); tab?.click(); return document.querySelector('.person-profile') !== null"), "the person page");
  const pages = [];
  for (let round = 0; round < rounds; round += 1) {
    pages.push(
      await driver.executeAsyncScript(
        `${TIMED}
         const rows = [...document.querySelectorAll("[role=listbox][aria-label=People] [role=option]")];
         const row = rows[arguments[0] % Math.min(rows.length, 10)];
         const [surname, given] = row.querySelector(".people-row-name").textContent.split(", ");
         timed(() => row.click(), () => document.querySelector(".person-profile h2")?.textContent === given + " " + surname, done);`,
        round + 1,
      ),
    );
    await driver.sleep(300);
  }
  console.log(`person chosen, page painted: ${timesSummary(pages)}`);

  // A name typed into the quick editor and entered, to the frame whose index row shows it.
  const renamed = [];
  for (let round = 0; round < rounds; round += 1) {
    renamed.push(
      await driver.executeAsyncScript(
        `${TIMED}
         const field = document.querySelector("input[aria-label='Person name']");
         const surname = field.value.split(" ").at(-1);
         const given = "Renamed" + arguments[0];
         Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, given + " " + surname);
         field.dispatchEvent(new Event("input", { bubbles: true }));
         const enter = () => field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
         timed(enter, () => document.querySelector("[role=listbox][aria-label=People] [aria-selected=true] .people-row-name")?.textContent === surname + ", " + given, done);`,
        round,
      ),
    );
    // The save's reload settles before the next round.
    await driver.sleep(500);
  }
  console.log(`name entered, index row repainted: ${timesSummary(renamed)}`);
  console.log(`load average ${loadavg().map((value) => value.toFixed(1)).join(" ")}`);
}

// ---------------------------------------------------------------------------------------------

// KIVORA_BENCH_ONLY names one section ("chart", "find", "index", "person") to run alone.
const only = process.env.KIVORA_BENCH_ONLY;
const section = (name) => !only || only === name;

if (section("chart")) await onGeneratedTree("ancestors", writeAncestors, async (app) => {
  await showWorkspace(app, "people", "ctrl+2");
  await until(() => app.driver.executeScript("return document.querySelector('[role=listbox][aria-label=People] [role=option]') !== null"), "the People list");
  await treeChart(app.driver);
  console.log(`load average ${loadavg().map((value) => value.toFixed(1)).join(" ")}`);
});
if (section("find")) await onGeneratedTree("surnames", (gedcom) => writeGeneratedGedcom(gedcom, people, person), findIndividual);
if (section("index")) await onGeneratedTree("index", (gedcom) => writeGeneratedGedcom(gedcom, people, person), indexScroll);
if (section("person")) await onGeneratedTree("persons", (gedcom) => writeGeneratedGedcom(gedcom, people, person), personViews);
