// The Plan and research views in the real program under Xvfb, on a generated tree of 100,000
// people. Smart filters: a saved filter of 10,000 people (those born before 1720) chosen from
// the bar's menu until the index is repainted with them, worst of 20; Filter Individuals opened
// until its list of everyone is painted, worst of 20; and that list scrolled end to end against
// the floor of the same run (e2e/support.mjs `frameGapFloor`), five runs.
// `node bench/plan.mjs` in `e2e/` with KIVORA_BINARY naming the program; KIVORA_BENCH_PEOPLE
// people (default 100000). It is a script, not a test: no timing is asserted.
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { writeGeneratedTree } from "./generatedTree.mjs";
import { FRAME_GAPS, frameGapFloor, gapRatios, gapSummary, importedTree, invokeValue, startSettledOn, TIMED_TO_FRAME, timesSummary, until } from "../support.mjs";

const people = Number(process.env.KIVORA_BENCH_PEOPLE ?? 100000);
const rounds = 20;
// Pixels a frame: ten rows of the editor's list.
const scrollStep = 260;
const FILTER_NAME = "Born before 1720";
const load = () => loadavg()[0].toFixed(1);

// In the page: opens the bar's menu and times a click on its entry `label` until the index
// counts `count` and shows its rows.
const CHOOSE_ROUND = `
  const [label, count, done] = arguments;
  ${TIMED_TO_FRAME}
  document.querySelector(".smart-filter-bar .popup-menu > button").click();
  requestAnimationFrame(() => {
    const entry = [...document.querySelectorAll(".popup-menu-item")].find((item) => item.textContent.endsWith(label));
    timed(() => entry.click(), () => document.querySelector(".people-index-count")?.textContent === count
      && document.querySelector("[aria-label=People] [role=option]") !== null, done);
  });`;

// In the page: times Filter… until the editor's list of everyone is painted, then cancels.
const EDITOR_ROUND = `
  const [count, done] = arguments;
  ${TIMED_TO_FRAME}
  const list = () => document.querySelector("dialog[open] [aria-label='Individuals in list']");
  const button = [...document.querySelectorAll(".smart-filter-bar button")].find((b) => b.textContent === "Filter…");
  timed(() => button.click(), () => list()?.querySelector("[role=option]") !== null
    && [...document.querySelectorAll("dialog[open] .filter-people p")].some((line) => line.textContent === count), done);`;

// In the page: scrolls the editor's list of everyone from its top to its last row.
const EDITOR_SCROLL = `
  const [step, done] = [arguments[0], arguments[arguments.length - 1]];
  ${FRAME_GAPS}
  const list = document.querySelector("dialog[open] [aria-label='Individuals in list']");
  list.scrollTop = 0;
  requestAnimationFrame(() => frameGaps(list, step, () => list.scrollTop + list.clientHeight >= list.scrollHeight - 1, done, () => rowsLeaveBlank(list)));`;

const median = (values) => values.toSorted((a, b) => a - b)[Math.floor(values.length / 2)];

async function smartFilters(driver) {
  await invokeValue(driver, "set_smart_filters", {
    filters: [{ id: 0, name: FILTER_NAME, color: null, conditions: [{ kind: "criteria", include: true, criterion: { subject: "fact:BIRT", field: "date", condition: "before", value: "1720" } }] }],
    label: `Create Filter of Name ${FILTER_NAME}`,
  });
  const held = (await invokeValue(driver, "evaluate_person_filter", { conditions: [{ kind: "criteria", include: true, criterion: { subject: "fact:BIRT", field: "date", condition: "before", value: "1720" } }] })).ids.length;
  // The page reads the saved filters afresh, with the one just made.
  await driver.navigate().refresh();
  await until(() => driver.executeScript("return document.querySelector('.modern-status-stats') !== null"), "the tree counted");
  await driver.executeScript(`[...document.querySelectorAll(".ws-tab")].find((b) => b.textContent.includes("People")).click()`);
  await until(() => driver.executeScript("return document.querySelector('.smart-filter-bar .popup-menu > button') !== null"), "the filter bar");
  await until(async () => {
    const listed = await driver.executeScript(
      `document.querySelector(".smart-filter-bar .popup-menu > button").click();
       return [...document.querySelectorAll(".popup-menu-item")].some((item) => item.textContent.endsWith(arguments[0]));`,
      FILTER_NAME,
    );
    await driver.executeScript(`document.querySelector(".smart-filter-bar .popup-menu > button").click()`);
    return listed;
  }, "the saved filter in the menu");
  const everyone = `${people.toLocaleString("en-US")} people`;
  const applied = [];
  const startLoad = load();
  for (let round = 0; round < rounds; round += 1) {
    applied.push(await driver.executeAsyncScript(CHOOSE_ROUND, FILTER_NAME, `${held.toLocaleString("en-US")} people`));
    await driver.executeAsyncScript(CHOOSE_ROUND, "No Filter", everyone);
  }
  console.log(`a saved filter of ${held.toLocaleString("en-US")} people chosen to the index repainted: ${timesSummary(applied)} (target < 300 ms); load ${startLoad}–${load()}`);

  const opened = [];
  const list = `Individuals included in list: ${people.toLocaleString("en-US")}`;
  for (let round = 0; round < rounds; round += 1) {
    opened.push(await driver.executeAsyncScript(EDITOR_ROUND, list));
    await driver.executeScript(`[...document.querySelectorAll("dialog[open] .dialog-footer button")].find((b) => b.textContent === "Cancel").click()`);
    await until(() => driver.executeScript("return document.querySelector('dialog[open]') === null"), "the editor closed");
  }
  console.log(`Filter Individuals opened to its list of ${people.toLocaleString("en-US")} painted: ${timesSummary(opened)} (target < 1 s); load ${load()}`);

  await driver.executeAsyncScript(EDITOR_ROUND, list);
  const shares = [];
  const longest = [];
  for (let run = 1; run <= 5; run += 1) {
    const runLoad = load();
    const scrolled = await driver.executeAsyncScript(EDITOR_SCROLL, scrollStep);
    const measured = { gaps: scrolled.gaps.slice(1), blanks: scrolled.blanks };
    const floor = await frameGapFloor(driver, "dialog[open] [aria-label='Individuals in list']", measured.gaps.length, scrollStep);
    const share = (gaps) => Math.max(gaps.filter((gap) => gap > 20).length / gaps.length, 1 / gaps.length);
    shares.push(share(measured.gaps) / share(floor.gaps));
    longest.push(Math.max(...measured.gaps) / Math.max(...floor.gaps));
    console.log(`run ${run}, Filter Individuals' list end to end, ${scrollStep} px a frame: ${gapSummary(measured)}; floor ${gapSummary(floor)}; ${gapRatios(measured, floor)}; load ${runLoad}–${load()}`);
  }
  console.log(`over 5 runs, median: share over 20 ms ×${median(shares).toFixed(2)} (target ≤ 1.25), longest gap ×${median(longest).toFixed(2)} (target ≤ 1.5)`);
}

const home = mkdtempSync(join(tmpdir(), "kivora-bench-plan-"));
try {
  const tree = join(home, "Plan.kvr");
  const gedcom = join(home, "plan.ged");
  writeGeneratedTree(gedcom, people, 0);
  await importedTree({ home, tree, gedcom });
  const app = await startSettledOn({ home, tree, scriptTimeout: 10 * 60 * 1000 });
  try {
    await smartFilters(app.driver);
  } finally {
    await app.stop();
  }
} finally {
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}
