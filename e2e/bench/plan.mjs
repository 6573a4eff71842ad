// The Plan home page and the search dialog in the real program under Xvfb, on a tree of 100,000
// people with 200 research tasks: the Plan tab clicked (as the workspace switch of Ctrl+1 runs)
// to the frame with the home page painted (its lead, its file facts and its research list) and
// to the frame with its backups once their reply comes, and a search's results painted after
// the search's pause ends, each worst of 20.
// `node bench/plan.mjs` with KIVORA_BINARY naming the program; KIVORA_BENCH_PEOPLE people
// (default 100000). It is a script, not a test: no timing is asserted.
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { importedTree, pressOnDisplay, startSettledOn, timesSummary, writeGeneratedGedcom } from "../support.mjs";

const people = Number(process.env.KIVORA_BENCH_PEOPLE ?? 100000);
const tasks = 200;
const rounds = 20;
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
    const plan = await planTimes(driver);
    const search = await searchTimes(app);
    console.log(
      `Plan tab clicked, ${people} people and ${tasks} tasks: home page painted ${timesSummary(plan.map((time) => time.page))} (target < 300 ms); ` +
        `backups painted ${timesSummary(plan.map((time) => time.backups))}`,
    );
    console.log(`search results painted after the ${SEARCH_PAUSE_MS} ms pause: ${timesSummary(search)} (target < 100 ms)`);
    console.log(`load ${loadavg()[0].toFixed(1)}`);
  } finally {
    await app.stop();
  }
} finally {
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}
