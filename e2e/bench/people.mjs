// The People workspace in the real program under Xvfb, on a tree of 100,000 people who are each
// other's ancestors (the father of person n is person 2n, the mother 2n + 1, as an ahnentafel
// numbers them, sixteen generations above the first). Each figure is the worst of 20.
// `node bench/people.mjs` in `e2e/` with KIVORA_BINARY naming the program; KIVORA_BENCH_PEOPLE
// people (default 100000). It is a script, not a test: no timing is asserted.
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { setField } from "../publish_support.mjs";
import { importedTree, showWorkspace, startSettledOn, timesSummary, until, writeGeneratedGedcom } from "../support.mjs";

const people = Number(process.env.KIVORA_BENCH_PEOPLE ?? 100000);
const home = mkdtempSync(join(tmpdir(), "kivora-bench-people-"));
const tree = join(home, "Big.kvr");
const gedcom = join(home, "big.ged");

// One surname for all, so that the list starts with Person1, the youngest.
function writeTree() {
  const families = [];
  for (let n = 1; 2 * n + 1 <= people; n += 1) families.push(`0 @F${n}@ FAM`, `1 HUSB @I${2 * n}@`, `1 WIFE @I${2 * n + 1}@`, `1 CHIL @I${n}@`);
  writeGeneratedGedcom(gedcom, people, (id) => [`1 NAME Person${id} /Anc/`, `1 SEX ${id % 2 === 0 ? "M" : "F"}`, "1 BIRT", `2 DATE ${2000 - 25 * Math.floor(Math.log2(id))}`], families);
}

// --- The tree chart --------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------------------------

async function main() {
  writeTree();
  await importedTree({ home, tree, gedcom });
  const app = await startSettledOn({ home, tree, scriptTimeout: 120000 });
  const { driver } = app;
  try {
    await showWorkspace(app, "people", "ctrl+2");
    await until(() => driver.executeScript("return document.querySelector('[role=listbox][aria-label=People] [role=option]') !== null"), "the People list");
    await treeChart(driver);
    console.log(`load average ${loadavg().map((value) => value.toFixed(1)).join(" ")}`);
  } finally {
    await app.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

await main();
