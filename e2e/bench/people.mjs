// The People workspace in the real program under Xvfb, on a tree of 100,000 people, each the
// worst of 20: Ctrl+2 from the Plan workspace to the frame that shows the index's rows and the
// chosen person's editor; a person chosen in the index to the frame that shows their page; a
// name typed into the quick editor and entered, to the frame whose index row shows it.
// `node bench/people.mjs` in `e2e/` with KIVORA_BINARY naming the program; KIVORA_BENCH_PEOPLE
// people (default 100000). It is a script, not a test: no timing is asserted.
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { importedTree, pressOnDisplay, startSettledOn, timesSummary, until, writeGeneratedGedcom } from "../support.mjs";

const people = Number(process.env.KIVORA_BENCH_PEOPLE ?? 100000);
const rounds = 20;
const home = mkdtempSync(join(tmpdir(), "kivora-bench-people-"));
const tree = join(home, "Big.kvr");
const gedcom = join(home, "big.ged");

// In the page: waits frame by frame until `shown` holds, then notes the end of that frame in
// `window.__painted` (the wall clock, which the script shares with this process).
const watch = (shown) => `
  window.__painted = null;
  const frame = () => (${shown} ? requestAnimationFrame(() => (window.__painted = Date.now())) : requestAnimationFrame(frame));
  requestAnimationFrame(frame);`;

// In the page: runs `act()`, waits until `shown()`, and hands `done` the time to that frame's end.
const TIMED = `
  const done = arguments[arguments.length - 1];
  const timed = (act, shown) => {
    const started = performance.now();
    act();
    const frame = () => (shown() ? requestAnimationFrame(() => done(performance.now() - started)) : requestAnimationFrame(frame));
    requestAnimationFrame(frame);
  };`;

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

async function main() {
  writeGeneratedGedcom(gedcom, people, (id) => [`1 NAME Person${id} /Surname${id % 997}/`, "1 SEX F", "1 BIRT", `2 DATE ${1700 + (id % 300)}`, `2 PLAC Town${id % 500}`]);
  await importedTree({ home, tree, gedcom });
  const app = await startSettledOn({ home, tree, scriptTimeout: 120000 });
  const { driver } = app;
  try {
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
           timed(() => row.click(), () => document.querySelector(".person-profile h2")?.textContent === given + " " + surname);`,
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
           timed(enter, () => document.querySelector("[role=listbox][aria-label=People] [aria-selected=true] .people-row-name")?.textContent === surname + ", " + given);`,
          round,
        ),
      );
      // The save's reload settles before the next round.
      await driver.sleep(500);
    }
    console.log(`name entered, index row repainted: ${timesSummary(renamed)}`);
    console.log(`load ${loadavg().map((value) => value.toFixed(1)).join(" ")}`);
  } finally {
    await app.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

await main();
