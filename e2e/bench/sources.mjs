// The Sources workspace in the real program under Xvfb, on a tree of 10,000 sources whose first
// has 5,000 citations and whose second has 1,000: the workspace shown from People, to the frame
// whose lists show their first page of sources and of the first source's citations; a keystroke
// in the source find field, to the list filtered in the page and to the next frame; the source of
// 5,000 citations chosen, to the frame with their first page; the Source Usage dialog of the
// source of 1,000, to its rows filled. Each the worst of its rounds.
// `node bench/sources.mjs` in `e2e/` with KIVORA_BINARY naming the program. It is a script, not
// a test: no timing is asserted.
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { fromPalette, importedTree, startSettledOn, TIMED_TO_FRAME, timesSummary, until, writeGeneratedGedcom } from "../support.mjs";

const sources = 10000;
const large = 5000;
const usage = 1000;
const rounds = 20;
// The rows a list of the workspace draws before it is scrolled.
const page = 100;
const home = mkdtempSync(join(tmpdir(), "kivora-bench-sources-"));
const tree = join(home, "Sources.kvr");
const gedcom = join(home, "sources.ged");

// The first `large` people cite the first source, the next `usage` the second.
function person(id) {
  const lines = [`1 NAME Person${id} /Surname${id % 997}/`, "1 BIRT", `2 DATE ${1700 + (id % 300)}`];
  const source = id <= large ? 1 : 2;
  return [...lines, `2 SOUR @S${source}@`, `3 PAGE Entry ${id}`];
}
// Numbered to sort as they are made: the first two come first in the list.
const title = (number) => `Register ${String(number).padStart(5, "0")}`;
const sourceRecords = Array.from({ length: sources }, (_, index) => [`0 @S${index + 1}@ SOUR`, `1 TITL ${title(index + 1)}`, `1 AUTH Parish ${index % 50}`]).flat();

// In the page: `timed` and this script's own look-ups.
const TIMED = `${TIMED_TO_FRAME}
  const tab = (label) => [...document.querySelectorAll(".workspace-strip .ws-tab")].find((button) => button.textContent.trim() === label);
  const sourceRow = (title) => [...document.querySelectorAll(".sources-list .source-row")].find((row) => row.textContent.trim() === title);
  const citationRows = () => document.querySelectorAll(".citations-list .citation-row").length;
  const listing = (title, count) => document.querySelector(".citations-list-pane .pane-head h3")?.textContent === title && citationRows() === count;`;

const timedInPage = (driver, body, ...args) => driver.executeAsyncScript(`${TIMED}\nconst done = arguments[arguments.length - 1];\n${body}`, ...args);

async function main() {
  writeGeneratedGedcom(gedcom, large + usage, person, sourceRecords);
  await importedTree({ home, tree, gedcom });
  const app = await startSettledOn({ home, tree, scriptTimeout: 120000 });
  const { driver } = app;
  const run = (script, ...args) => driver.executeScript(script, ...args);
  try {
    const shown = [];
    for (let round = 0; round < 5; round += 1) {
      await run(`${TIMED} tab("People").click();`);
      await until(() => run("return document.querySelector('.content')?.getAttribute('aria-label') === 'people workspace'"), "the people workspace");
      shown.push(await timedInPage(driver, `timed(() => tab("Sources").click(), () => document.querySelectorAll(".sources-list .source-row").length === arguments[0] && citationRows() === arguments[0], done);`, page));
    }
    console.log(`workspace shown from People, first pages of ${sources.toLocaleString("en-US")} sources and ${large.toLocaleString("en-US")} citations painted: ${timesSummary(shown)}`);
    // The back end's part of that alone, asked as the workspace asks: the lists, then the first
    // source's citations, which the first pages wait for, then the entries for its header.
    const replied = [];
    const each = {};
    for (let round = 0; round < 5; round += 1) {
      const [waited, times] = await driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         const started = performance.now();
         const times = {};
         const ask = (command, args = {}) => window.__KIVORA__.invoke(command, args).then((reply) => ((times[command] = performance.now() - started), reply));
         Promise.all([ask("list_master_sources"), ask("list_repositories"), ask("unlinked_citations")])
           .then(([listed]) => ask("source_citations", { sourceId: listed[0].id }))
           .then(() => {
             const waited = performance.now() - started;
             ask("source_bibliography").then(() => done([waited, times]));
           });`,
      );
      replied.push(waited);
      for (const [command, time] of Object.entries(times)) (each[command] ??= []).push(time);
    }
    const replies = Object.entries(each).map(([command, times]) => `${command} ${timesSummary(times)}`);
    console.log(`its replies alone, to the citations: ${timesSummary(replied)}; each since the first asked: ${replies.join("; ")}`);

    const filtered = [];
    const painted = [];
    for (let round = 0; round < rounds; round += 1) {
      const [inPage, frame] = await driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         const field = document.querySelector("input[aria-label='Find sources']");
         const count = () => document.querySelectorAll(".sources-list .source-row").length;
         const before = count();
         field.focus();
         const started = performance.now();
         const next = field.value === "" ? "Register 09999" : "";
         field.dispatchEvent(new KeyboardEvent("keydown", { key: "9", bubbles: true }));
         Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, next);
         field.dispatchEvent(new Event("input", { bubbles: true }));
         const inPage = count() !== before ? performance.now() - started : null;
         requestAnimationFrame(() => done([inPage, count() !== before ? performance.now() - started : null]));`,
      );
      filtered.push(inPage ?? Number.POSITIVE_INFINITY);
      painted.push(frame ?? Number.POSITIVE_INFINITY);
    }
    console.log(`find keystroke, list filtered in the page: ${timesSummary(filtered)}`);
    console.log(`find keystroke, first frame after it (filtered in it): ${timesSummary(painted)}`);
    await until(() => run("return document.querySelector(\"input[aria-label='Find sources']\").value === ''"), "the find field empty");

    const listed = [];
    for (let round = 0; round < rounds; round += 1) {
      await run(`${TIMED} sourceRow(arguments[0]).click();`, title(2));
      await until(() => run(`${TIMED} return listing(arguments[0], arguments[1]);`, title(2), page), "the second source's citations");
      listed.push(await timedInPage(driver, `timed(() => sourceRow(arguments[0]).click(), () => listing(arguments[0], arguments[1]), done);`, title(1), page));
    }
    console.log(`source of ${large.toLocaleString("en-US")} citations chosen, first page painted: ${timesSummary(listed)}`);

    const filled = [];
    await fromPalette(app, "Manage Sources…");
    await until(() => run("return document.querySelectorAll('dialog[open].record-manager .record-manager-list li').length === arguments[0]", sources), "every source in the manager");
    await run("[...document.querySelectorAll('dialog[open].record-manager .record-manager-list button')].find((button) => button.textContent === arguments[0]).click()", title(2));
    for (let round = 0; round < 3; round += 1) {
      filled.push(
        await timedInPage(
          driver,
          `const usage = [...document.querySelectorAll("dialog[open].record-manager button")].find((button) => button.textContent === "Usage…");
           timed(() => usage.click(), () => [...document.querySelectorAll("dialog[open]")].some((dialog) => dialog.querySelectorAll(".usage-list > li").length === arguments[0]), done);`,
          usage,
        ),
      );
      await run("[...document.querySelectorAll('dialog[open]')].at(-1).querySelector('.dialog-footer button, .dialog-actions button')?.click()");
      await until(() => run("return document.querySelectorAll('dialog[open]').length === 1"), "the usage dialog closed");
    }
    console.log(`Source Usage of ${usage.toLocaleString("en-US")} citations filled and painted: ${timesSummary(filled)}`);
    console.log(`load ${loadavg().map((value) => value.toFixed(1)).join(" ")}`);
  } finally {
    await app.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

await main();
