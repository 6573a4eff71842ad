// The citation views in the real program under Xvfb, on a tree of 100,000 people with 2,000
// sources and 20,000 citations: the citation editor opened, to the frame that shows its source
// list; a keystroke in the guided entry's record field, to the preview changed in the page and
// to the next frame; a rating chosen and a paste, each to the frame whose tile shows it. Each the
// worst of 20.
// `node bench/citations.mjs` in `e2e/` with KIVORA_BINARY naming the program; KIVORA_BENCH_PEOPLE
// people (default 100000). It is a script, not a test: no timing is asserted.
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { importedTree, pressOnDisplay, startSettledOn, TIMED_TO_FRAME, timesSummary, until, writeGeneratedGedcom } from "../support.mjs";

const people = Number(process.env.KIVORA_BENCH_PEOPLE ?? 100000);
const sources = 2000;
const citations = 20000;
const rounds = 20;
const home = mkdtempSync(join(tmpdir(), "kivora-bench-citations-"));
const tree = join(home, "Big.kvr");
const gedcom = join(home, "big.ged");

// In the page: `timed` and this script's own look-ups.
const TIMED = `${TIMED_TO_FRAME}
  const menuEntry = (menu, label) => {
    document.querySelector(".fact-citations-toolbar button[aria-label='" + menu + "']").click();
    return [...document.querySelectorAll(".fact-citations-toolbar [role^=menuitem]")].find((item) => item.textContent.endsWith(label));
  };`;

const timedInPage = (driver, body, ...args) => driver.executeAsyncScript(`${TIMED}\nconst done = arguments[arguments.length - 1];\n${body}`, ...args);

// The first `citations` people have a birth cited from one of the sources.
function person(id) {
  const lines = [`1 NAME Person${id} /Surname${id % 997}/`, "1 SEX M", "1 BIRT", `2 DATE ${1700 + (id % 300)}`, `2 PLAC Town${id % 500}`];
  if (id <= citations) lines.push(`2 SOUR @S${(id % sources) + 1}@`, `3 PAGE Entry ${id}`);
  return lines;
}
const sourceRecords = Array.from({ length: sources }, (_, index) => [`0 @S${index + 1}@ SOUR`, `1 TITL Register ${index + 1}`, `1 AUTH Parish ${index % 50}`]).flat();

async function main() {
  writeGeneratedGedcom(gedcom, people, person, sourceRecords);
  await importedTree({ home, tree, gedcom });
  const app = await startSettledOn({ home, tree, scriptTimeout: 120000 });
  const { driver } = app;
  const run = (script, ...args) => driver.executeScript(script, ...args);
  try {
    await until(async () => {
      if (await run("return document.querySelector('.content')?.getAttribute('aria-label') === 'people workspace'")) return true;
      pressOnDisplay(app, "ctrl+2");
      return false;
    }, "the people workspace");
    await until(() => run("const birth = [...document.querySelectorAll('.person-facts-list button')].find((b) => b.textContent.startsWith('Birth')); birth?.click(); return Boolean(birth)"), "the birth");
    await until(() => run("return document.querySelector('.facts-panel .citation-tile') !== null"), "the birth's citation");

    const opened = [];
    for (let round = 0; round < rounds; round += 1) {
      opened.push(
        await timedInPage(
          driver,
          `const entry = menuEntry("New source citation", "Add New Source Citation…");
           timed(() => entry.click(), () => (document.querySelector("dialog.citation-editor select[aria-label=Source]")?.options.length ?? 0) > 1, done);`,
        ),
      );
      await run("[...document.querySelectorAll('dialog.citation-editor button')].find((button) => button.textContent === 'Cancel').click()");
      await until(() => run("return document.querySelector('dialog.citation-editor') === null"), "the editor closed");
    }
    console.log(`citation editor opened, source list painted: ${timesSummary(opened)}`);

    // One source chosen, then keystrokes in the record field: each to the preview changed in the
    // page, and whether the next frame had it.
    await timedInPage(driver, `menuEntry("New source citation", "Add New Source Citation…").click(); done(0);`);
    await until(() => run("return (document.querySelector('dialog.citation-editor select[aria-label=Source]')?.options.length ?? 0) > 1"), "the editor's sources");
    await run(`const list = document.querySelector("dialog.citation-editor select[aria-label=Source]");
               Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(list, list.options[1].value);
               list.dispatchEvent(new Event("change", { bubbles: true }));`);
    await until(() => run("return document.querySelector('dialog.citation-editor .citation-preview')?.textContent.startsWith('Parish')"), "the source's note in the preview");
    const changed = [];
    const painted = [];
    for (let round = 0; round < rounds; round += 1) {
      const [inPage, frame] = await driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         const field = document.querySelector("dialog.citation-editor textarea[aria-label='Which specific record or page?']");
         const preview = document.querySelector("dialog.citation-editor .citation-preview");
         const before = preview.textContent;
         field.focus();
         const started = performance.now();
         field.dispatchEvent(new KeyboardEvent("keydown", { key: "a", bubbles: true }));
         Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(field, field.value + "a");
         field.dispatchEvent(new Event("input", { bubbles: true }));
         const inPage = preview.textContent !== before ? performance.now() - started : null;
         requestAnimationFrame(() => done([inPage, preview.textContent !== before ? performance.now() - started : null]));`,
      );
      changed.push(inPage ?? Number.POSITIVE_INFINITY);
      painted.push(frame ?? Number.POSITIVE_INFINITY);
    }
    console.log(`guided keystroke, preview changed in the page: ${timesSummary(changed)}`);
    console.log(`guided keystroke, first frame after it (preview in it): ${timesSummary(painted)}`);
    await run("[...document.querySelectorAll('dialog.citation-editor button')].find((button) => button.textContent === 'Cancel').click()");
    await until(() => run("return document.querySelector('dialog.citation-editor') === null"), "the editor closed");

    await run("document.querySelector('.facts-panel .citation-tile').click()");
    const rated = [];
    for (let round = 0; round < rounds; round += 1) {
      const rating = round % 2 === 0 ? ["Direct and primary evidence", "4"] : ["Questionable", "2"];
      rated.push(
        await timedInPage(
          driver,
          `const entry = menuEntry("Rate", arguments[0]);
           timed(() => entry.click(), () => document.querySelector(".facts-panel .citation-tile[aria-pressed=true] .citation-stars")?.dataset.lit === arguments[1], done);`,
          ...rating,
        ),
      );
    }
    console.log(`rating chosen, tile painted: ${timesSummary(rated)}`);

    await run("[...document.querySelectorAll('.fact-citations-toolbar button')].find((button) => button.textContent === 'Copy').click()");
    await until(() => run("return [...document.querySelectorAll('.fact-citations-toolbar button')].find((button) => button.textContent === 'Paste')?.disabled === false"), "Paste enabled");
    const pasted = [];
    for (let round = 0; round < rounds; round += 1) {
      pasted.push(
        await timedInPage(
          driver,
          `const count = document.querySelectorAll(".facts-panel .citation-tile").length;
           const paste = [...document.querySelectorAll(".fact-citations-toolbar button")].find((button) => button.textContent === "Paste");
           timed(() => paste.click(), () => document.querySelectorAll(".facts-panel .citation-tile").length > count, done);`,
        ),
      );
      await until(() => run("return [...document.querySelectorAll('.fact-citations-toolbar button')].find((button) => button.textContent === 'Paste')?.disabled === false"), "Paste enabled again");
    }
    console.log(`paste, new tile painted: ${timesSummary(pasted)}`);
    console.log(`load ${loadavg().map((value) => value.toFixed(1)).join(" ")}`);
  } finally {
    await app.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

await main();
