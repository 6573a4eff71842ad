// The record editors in the real program under Xvfb, on a tree of 100,000 people: a date typed
// into a fact's field and left, to the frame that shows it in the display form; a person chosen
// in the list, to the frame that shows the person's facts; and a note of 100 KB switched to
// Preview, to the frame that shows it rendered. Each the worst of 20.
// `node bench/records.mjs` in `e2e/` with KIVORA_BINARY naming the program; KIVORA_BENCH_PEOPLE
// people (default 100000). It is a script, not a test: no timing is asserted.
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { importedTree, invokeValue, pressOnDisplay, startSettledOn, TIMED_TO_FRAME, timesSummary, TYPE_INTO, until, writeGeneratedGedcom } from "../support.mjs";

const people = Number(process.env.KIVORA_BENCH_PEOPLE ?? 100000);
const rounds = 20;
const home = mkdtempSync(join(tmpdir(), "kivora-bench-records-"));
const tree = join(home, "Big.kvr");
const gedcom = join(home, "big.ged");

// In the page: `timed` and `typeInto`.
const TIMED = `${TIMED_TO_FRAME}${TYPE_INTO}`;

function timedInPage(driver, body, ...args) {
  return driver.executeAsyncScript(`${TIMED}\nconst done = arguments[arguments.length - 1];\n${body}`, ...args);
}

async function measure(label, times) {
  console.log(`${label}: ${timesSummary(times)}`);
}

async function main() {
  writeGeneratedGedcom(gedcom, people, (id) => [`1 NAME Person${id} /Surname${id % 997}/`, "1 SEX M", "1 BIRT", `2 DATE ${1700 + (id % 300)}`, `2 PLAC Town${id % 500}`]);
  await importedTree({ home, tree, gedcom });
  const app = await startSettledOn({ home, tree, scriptTimeout: 120000 });
  const { driver } = app;
  try {
    await until(async () => {
      if (await driver.executeScript("return document.querySelector('.content')?.getAttribute('aria-label') === 'people workspace'")) return true;
      pressOnDisplay(app, "ctrl+2");
      return false;
    }, "the people workspace");
    await until(() => driver.executeScript("return document.querySelector('.person-facts-list') !== null"), "the first person's facts");

    // A person chosen in the list, to the frame showing that person's facts.
    const chosen = [];
    for (let round = 0; round < rounds; round += 1) {
      chosen.push(
        await timedInPage(
          driver,
          `const rows = [...document.querySelectorAll("[role=listbox][aria-label=People] [role=option]")];
           const row = rows[arguments[0] % Math.min(rows.length, 10)];
           const name = row.querySelector(".people-row-name").textContent;
           timed(() => row.click(), () => document.querySelector(".person-facts-list button")?.textContent.includes(name), done);`,
          round + 1,
        ),
      );
    }
    await measure("person chosen, facts painted", chosen);

    // A birth date typed and left, to the frame showing its display form, each after the last
    // round's save has settled.
    const [first] = await invokeValue(driver, "list_persons", { query: "", limit: 1, offset: 0 });
    await driver.executeScript("document.querySelector('[role=listbox][aria-label=People] [role=option]').click()");
    await until(() => driver.executeScript("return document.querySelector('.person-facts-list button')?.textContent.includes(arguments[0])", first.display_name), "the first person's facts");
    await driver.executeScript("[...document.querySelectorAll('.person-facts-list button')].find((b) => b.textContent.startsWith('Birth')).click()");
    await until(() => driver.executeScript("return document.querySelector(\"input[aria-label='Birth date']\") !== null"), "the birth date field");
    const committed = [];
    for (let round = 0; round < rounds; round += 1) {
      const day = (round % 27) + 1;
      committed.push(
        await timedInPage(
          driver,
          `const field = document.querySelector("input[aria-label='Birth date']");
           field.focus();
           typeInto(field, arguments[0] + " dec 1850");
           timed(() => field.blur(), () => document.querySelector("input[aria-label='Birth date']").value === arguments[1] + " Dec 1850", done);`,
          String(day),
          String(day).padStart(2, "0"),
        ),
      );
      // The save and the reload it brings settle before the next round.
      await until(async () => {
        const detail = await invokeValue(driver, "get_person", { id: first.id });
        return detail.facts.some((fact) => fact.tag === "BIRT" && new RegExp(`^0?${day} DEC 1850$`, "i").test(fact.date_raw ?? ""));
      }, "the date saved");
      await driver.sleep(500);
    }
    await measure("date committed, display form painted", committed);

    // A note of 100 KB, switched to Preview.
    const shown = await driver.executeScript("return document.querySelector('.person-facts-list button').textContent");
    const line = "Some **bold** words and *some in italics* in a line of a long note.\n";
    await invokeValue(driver, "add_note", { target: { kind: "person", id: first.id }, text: line.repeat(Math.ceil(100000 / line.length)), private: false, format: "markup", category: "" });
    await until(() => driver.executeScript("return document.querySelectorAll('.note-editor').length > 1"), `the long note (${shown})`);
    // The note's arrival (the reload its change brings, the first layout of its 100 KB in the
    // text area) settles before the first round, as the date rounds settle their saves.
    await driver.sleep(1500);
    const preview = [];
    for (let round = 0; round < rounds; round += 1) {
      preview.push(
        await timedInPage(
          driver,
          `const editor = document.querySelector(".note-editor");
           const toggle = [...editor.querySelectorAll("button")].find((button) => button.textContent === "Preview");
           timed(() => toggle.click(), () => editor.querySelector(".note-preview p") !== null, done);`,
        ),
      );
      await driver.executeScript("[...document.querySelector('.note-editor').querySelectorAll('button')].find((button) => button.textContent === 'Edit').click()");
    }
    await measure("100 KB note switched to Preview, painted", preview);
    console.log(`load ${loadavg().map((value) => value.toFixed(1)).join(" ")}`);
  } finally {
    await app.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

await main();
