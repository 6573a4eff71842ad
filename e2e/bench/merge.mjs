// A merge of a generated GEDCOM file of 100,000 people into a small open tree, in the real
// program under Xvfb, through the Merge GEDCOM dialog: how long from the click on Merge to the
// result, and how smoothly the window draws meanwhile (the gaps between frames), against the
// floor of the same run: the same dialog open as long again with no merge. Each run is undone
// before the next. `node bench/merge.mjs` with KIVORA_BINARY naming the program;
// KIVORA_BENCH_PEOPLE people (default 100000), KIVORA_BENCH_RUNS runs (default 5). It is a
// script, not a test: no timing is asserted.
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { FRAME_GAPS, fromPalette, gapSummary, importedTree, invokeValue, pressOnDisplay, startSettledOn, tabTo, until, writeGeneratedGedcom } from "../support.mjs";

const people = Number(process.env.KIVORA_BENCH_PEOPLE ?? 100000);
const runs = Number(process.env.KIVORA_BENCH_RUNS ?? 5);
const home = mkdtempSync(join(tmpdir(), "kivora-bench-merge-"));
const tree = join(home, "Small.kvr");
const small = join(home, "small.ged");
const big = join(home, "big.ged");

const person = (id) => [`1 NAME Person${id} /Surname${id % 997}/`, `1 SEX ${id % 2 ? "M" : "F"}`, "1 BIRT", `2 DATE ${1700 + (id % 300)}`];
const families = (count) => {
  const lines = [];
  for (let id = 1; id + 1 <= count; id += 20) lines.push(`0 @F${id}@ FAM`, `1 HUSB @I${id}@`, `1 WIFE @I${id + 1}@`);
  return lines;
};

const share = (gaps) => gaps.filter((gap) => gap > 20).length / gaps.length;
const median = (values) => values.toSorted((a, b) => a - b)[Math.floor(values.length / 2)];

async function openMergeDialog(app) {
  const { driver } = app;
  await fromPalette(app, "Merge GEDCOM into This Tree…");
  await until(() => driver.executeScript("return document.querySelector('dialog[open] form.workflow-panel') !== null"), "the Merge GEDCOM dialog");
  await tabTo(driver, (now) => now.tag === "input" && now.label.startsWith("GEDCOM file"));
  await driver.actions().sendKeys(big).perform();
  await until(
    () => driver.executeScript("return document.querySelector('dialog[open] input[type=text]')?.value === arguments[0]", big),
    "the file's path in the dialog",
  );
}

// Clicks Merge and gives the time until the result shows and the frame gaps meanwhile.
function timedMerge(driver) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     ${FRAME_GAPS}
     const dialog = document.querySelector("dialog[open]");
     const merge = [...dialog.querySelectorAll("button")].find((button) => button.textContent === "Merge");
     const started = performance.now();
     merge.click();
     const ended = () => dialog.querySelector(".merge-result, [role=alert]") !== null;
     frameGaps(dialog, 0, ended, ({ gaps, blanks }) =>
       done({ ms: performance.now() - started, gaps: gaps.slice(1), blanks, failed: dialog.querySelector("[role=alert]")?.textContent ?? null }));`,
  );
}

// The same dialog open for `ms` with nothing running.
function floorGaps(driver, ms) {
  return driver.executeAsyncScript(
    `const [ms, done] = [arguments[0], arguments[arguments.length - 1]];
     ${FRAME_GAPS}
     const end = performance.now() + ms;
     frameGaps(document.querySelector("dialog[open]"), 0, () => performance.now() > end, ({ gaps, blanks }) => done({ gaps: gaps.slice(1), blanks }));`,
    ms,
  );
}

try {
  writeGeneratedGedcom(small, 10, person, families(10));
  writeGeneratedGedcom(big, people, person, families(people));
  await importedTree({ home, tree, gedcom: small });
  const app = await startSettledOn({ home, tree, scriptTimeout: 60 * 60 * 1000 });
  try {
    const { driver } = app;
    const persons = async () => (await invokeValue(driver, "tree_info", {})).stats.persons;
    const before = await persons();
    const figures = [];
    for (let run = 1; run <= runs; run += 1) {
      await openMergeDialog(app);
      const load = loadavg()[0].toFixed(1);
      const merged = await timedMerge(driver);
      if (merged.failed) throw new Error(`the merge failed: ${merged.failed}`);
      const floor = await floorGaps(driver, merged.ms);
      const longest = Math.max(...merged.gaps);
      const floorLongest = Math.max(...floor.gaps);
      figures.push({ ms: merged.ms, share: share(merged.gaps), floorShare: share(floor.gaps), longest, floorLongest });
      console.log(`run ${run} (load ${load}): merge ${(merged.ms / 1000).toFixed(1)} s; meanwhile ${gapSummary(merged)}`);
      console.log(`  the floor, the dialog open as long with no merge: ${gapSummary(floor)}`);
      await driver.actions().sendKeys(Key.ESCAPE).perform();
      await until(() => driver.executeScript("return document.querySelector('dialog[open]') === null"), "the dialog closed");
      pressOnDisplay(app, "ctrl+z");
      await driver.wait(async () => (await persons()) === before, 30 * 60 * 1000);
    }
    const pick = (key) => median(figures.map((figure) => figure[key]));
    const floorShare = Math.max(pick("floorShare"), 1 / 1000);
    console.log(
      `median of ${runs}: merge of ${people.toLocaleString("en-US")} people ${(pick("ms") / 1000).toFixed(1)} s; ` +
        `frames over 20 ms ${(100 * pick("share")).toFixed(1)} % against the floor's ${(100 * pick("floorShare")).toFixed(1)} % ` +
        `(×${(pick("share") / floorShare).toFixed(2)}, target ≤ 1.25); longest frame ${pick("longest").toFixed(0)} ms against ` +
        `${pick("floorLongest").toFixed(0)} ms (×${(pick("longest") / pick("floorLongest")).toFixed(2)}, target ≤ 1.5)`,
    );
  } finally {
    await app.stop();
  }
} finally {
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}
