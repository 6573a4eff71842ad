// The Plan home page and the search dialog in the real program under Xvfb, on a tree of 100,000
// people with 200 research tasks: the Plan tab clicked (as the workspace switch of Ctrl+1 runs)
// to the frame with the home page painted (its lead, its file facts and its research list) and
// to the frame with its backups once their reply comes, and a search's results painted after
// the search's pause ends, each worst of 20. Smart filters: a saved filter of 10,000 people
// (those born before 1730) chosen from the People index's menu until the index is repainted with
// them, worst of 20; Filter Individuals opened until its list of everyone is painted, worst of
// 20; and that list scrolled end to end against the floor of the same run (e2e/support.mjs
// `frameGapFloor`), five runs.
// `node bench/plan.mjs` with KIVORA_BINARY naming the program; KIVORA_BENCH_PEOPLE people
// (default 100000); KIVORA_BENCH_ONLY names the sections ("home", "search", "apply", "open",
// "scroll", several with commas) to run alone; KIVORA_BENCH_RUNS scrolls (default 5). It is a script, not a test: no
// timing is asserted.
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import {
  FRAME_GAPS,
  frameGapFloor,
  gapRatios,
  gapSummary,
  importedTree,
  invokeValue,
  pressOnDisplay,
  startSettledOn,
  TIMED_TO_FRAME,
  timesSummary,
  until,
  writeGeneratedGedcom,
} from "../support.mjs";

const people = Number(process.env.KIVORA_BENCH_PEOPLE ?? 100000);
const tasks = 200;
const rounds = 20;
const scrollRuns = Number(process.env.KIVORA_BENCH_RUNS ?? 5);
const only = process.env.KIVORA_BENCH_ONLY;
const section = (name) => !only || only.split(",").includes(name);
// The search dialog's pause after the last key (search/SearchDialog.tsx).
const SEARCH_PAUSE_MS = 180;
const home = mkdtempSync(join(tmpdir(), "kivora-bench-plan-"));
const tree = join(home, "Big.kvr");
const gedcom = join(home, "big.ged");

// Research tasks, one person's in ten, the rest for the whole tree, added from the page in one go.
function addTasks(driver) {
  return driver.executeAsyncScript(
    `const [count, done] = [arguments[0], arguments[arguments.length - 1]];
     const { invoke } = window.__KIVORA__;
     (async () => {
       for (let index = 0; index < count; index += 1) {
         const target = index % 10 === 0 ? { kind: "person", id: index + 1 } : null;
         await invoke("create_task", { text: "Research question " + index, target, priority: index % 4, dueDate: null });
       }
     })().then(() => done(null), (error) => done(String(error)));`,
    tasks,
  );
}

// Pixels a frame: ten rows of the editor's list.
const scrollStep = 260;
const FILTER_NAME = "Born before 1730";
const BORN_BEFORE = { kind: "criteria", include: true, criterion: { subject: "fact:BIRT", field: "date", condition: "before", value: "1730" } };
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
    filters: [{ id: 0, name: FILTER_NAME, color: null, conditions: [BORN_BEFORE] }],
    label: `Create Filter of Name ${FILTER_NAME}`,
  });
  const held = (await invokeValue(driver, "evaluate_person_filter", { conditions: [BORN_BEFORE] })).ids.length;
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
  if (section("apply")) {
    const applied = [];
    const startLoad = load();
    for (let round = 0; round < rounds; round += 1) {
      applied.push(await driver.executeAsyncScript(CHOOSE_ROUND, FILTER_NAME, `${held.toLocaleString("en-US")} people`));
      await driver.executeAsyncScript(CHOOSE_ROUND, "No Filter", everyone);
    }
    console.log(`a saved filter of ${held.toLocaleString("en-US")} people chosen to the index repainted: ${timesSummary(applied)} (target < 300 ms); load ${startLoad}–${load()}`);
  }

  const list = `Individuals included in list: ${people.toLocaleString("en-US")}`;
  if (section("open")) {
    const opened = [];
    for (let round = 0; round < rounds; round += 1) {
      opened.push(await driver.executeAsyncScript(EDITOR_ROUND, list));
      await driver.executeScript(`[...document.querySelectorAll("dialog[open] .dialog-footer button")].find((b) => b.textContent === "Cancel").click()`);
      await until(() => driver.executeScript("return document.querySelector('dialog[open]') === null"), "the editor closed");
    }
    console.log(`Filter Individuals opened to its list of ${people.toLocaleString("en-US")} painted: ${timesSummary(opened)} (target < 1 s); load ${load()}`);
  }
  if (!section("scroll")) return;

  await driver.executeAsyncScript(EDITOR_ROUND, list);
  const shares = [];
  const longest = [];
  for (let run = 1; run <= scrollRuns; run += 1) {
    const runLoad = load();
    const scrolled = await driver.executeAsyncScript(EDITOR_SCROLL, scrollStep);
    const measured = { gaps: scrolled.gaps.slice(1), blanks: scrolled.blanks };
    const floor = await frameGapFloor(driver, "dialog[open] [aria-label='Individuals in list']", measured.gaps.length, scrollStep);
    const share = (gaps) => Math.max(gaps.filter((gap) => gap > 20).length / gaps.length, 1 / gaps.length);
    shares.push(share(measured.gaps) / share(floor.gaps));
    longest.push(Math.max(...measured.gaps) / Math.max(...floor.gaps));
    console.log(`run ${run}, Filter Individuals' list end to end, ${scrollStep} px a frame: ${gapSummary(measured)}; floor ${gapSummary(floor)}; ${gapRatios(measured, floor)}; load ${runLoad}–${load()}`);
  }
  console.log(`over ${scrollRuns} runs, median: share over 20 ms ×${median(shares).toFixed(2)} (target ≤ 1.25), longest gap ×${median(longest).toFixed(2)} (target ≤ 1.5)`);
}

async function makeTree() {
  writeGeneratedGedcom(gedcom, people, (id) => [`1 NAME Person${id} /Surname${id % 997}/`, "1 BIRT", `2 DATE ${1700 + (id % 300)}`]);
  const more = async (driver) => {
    const failure = await addTasks(driver);
    if (failure) throw new Error(`create_task: ${failure}`);
  };
  await importedTree({ home, tree, gedcom, more });
}

// Switches to People and back to the Plan, timing from the Plan tab's click to the first frame
// with the page painted and to the first with its backups.
function planTimes(driver) {
  return driver.executeAsyncScript(
    `const [rounds, done] = [arguments[0], arguments[arguments.length - 1]];
     const tab = (label) => [...document.querySelectorAll(".ws-tab")].find((b) => b.textContent.includes(label));
     const painted = () => {
       const page = document.querySelector(".plan-home");
       const file = page?.querySelector(".plan-facts dd")?.textContent ?? "—";
       return Boolean(page?.querySelector(".plan-lead")) && file !== "—" && page.querySelector("section[aria-label=Research] .plan-task-list li") !== null;
     };
     const backups = () => document.querySelector(".plan-home .plan-backup-lines") !== null;
     const times = [];
     const round = () => {
       if (times.length === rounds) return done(times);
       tab("People").click();
       // Let People settle a moment, as a user would.
       setTimeout(() => {
         const started = performance.now();
         tab("Plan").click();
         const seen = {};
         const look = () => {
           const now = performance.now() - started;
           if (seen.page === undefined && painted()) seen.page = now;
           if (seen.backups === undefined && backups()) seen.backups = now;
           if (seen.page !== undefined && seen.backups !== undefined) {
             times.push(seen);
             setTimeout(round, 150);
           } else requestAnimationFrame(look);
         };
         requestAnimationFrame(look);
       }, 300);
     };
     round();`,
    rounds,
  );
}

async function openSearch(app) {
  const { driver } = app;
  for (let tries = 0; tries < 50; tries += 1) {
    if (await driver.executeScript("return document.querySelector('dialog[open] .dialog-title')?.textContent === 'Search your family tree'")) return;
    pressOnDisplay(app, "ctrl+f");
    await driver.sleep(100);
  }
  throw new Error("the search dialog did not open");
}

// Types a surname into a fresh search dialog and waits, frame by frame, for its people; gives
// the time from the pause's end (the last input and the pause) to that frame.
async function searchTimes(app) {
  const { driver } = app;
  await driver.executeScript(`
    window.__lastInput = 0;
    document.addEventListener("input", () => { window.__lastInput = performance.now(); }, true);`);
  const times = [];
  for (let round = 0; round < rounds; round += 1) {
    await openSearch(app);
    const surname = `Surname${100 + round}`;
    await driver.actions().sendKeys(surname).perform();
    times.push(
      await driver.executeAsyncScript(
        `const [surname, pause, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
         const shown = () => [...document.querySelectorAll("dialog[open] .search-row-title")].some((row) => row.textContent.includes(surname));
         const look = () => (shown() ? done(performance.now() - window.__lastInput - pause) : requestAnimationFrame(look));
         look();`,
        surname,
        SEARCH_PAUSE_MS,
      ),
    );
    await driver.executeScript("document.querySelector('dialog[open] .dialog-close')?.click()");
    await driver.wait(() => driver.executeScript("return document.querySelector('dialog[open]') === null"), 10000);
  }
  return times;
}

try {
  await makeTree();
  const app = await startSettledOn({ home, tree, scriptTimeout: 5 * 60 * 1000 });
  try {
    const { driver } = app;
    if (section("home")) {
      const plan = await planTimes(driver);
      console.log(
        `Plan tab clicked, ${people} people and ${tasks} tasks: home page painted ${timesSummary(plan.map((time) => time.page))} (target < 300 ms); ` +
          `backups painted ${timesSummary(plan.map((time) => time.backups))}`,
      );
    }
    if (section("search")) {
      const search = await searchTimes(app);
      console.log(`search results painted after the ${SEARCH_PAUSE_MS} ms pause: ${timesSummary(search)} (target < 100 ms)`);
    }
    console.log(`load ${loadavg()[0].toFixed(1)}`);
    if (["apply", "open", "scroll"].some(section)) await smartFilters(driver);
  } finally {
    await app.stop();
  }
} finally {
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}
