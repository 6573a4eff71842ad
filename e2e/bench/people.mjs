// The People workspace's dialogs on a generated tree of 100,000 people, in the real program
// under Xvfb: Find Individual by Name, from the form's submit to the frame painted with the
// people found listed, 20 rounds (two surnames in turn, so that each submit searches rather
// than locating the chosen row). The first submit, 0.1 s after the dialog opens, waits for the
// names' read the opening began; the later ones search what it read. `node bench/people.mjs` with KIVORA_BINARY naming the program;
// KIVORA_BENCH_PEOPLE people (default 100000). It is a script, not a test: no timing is asserted.
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { fromPalette, importedTree, startSettledOn, timesSummary, until, writeGeneratedGedcom } from "../support.mjs";

const people = Number(process.env.KIVORA_BENCH_PEOPLE ?? 100000);
const rounds = 20;
const home = mkdtempSync(join(tmpdir(), "kivora-bench-people-"));
const tree = join(home, "Generated.kvr");
const gedcom = join(home, "generated.ged");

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

try {
  writeGeneratedGedcom(gedcom, people, person);
  await importedTree({ home, tree, gedcom });
  const app = await startSettledOn({ home, tree, scriptTimeout: 10 * 60 * 1000 });
  try {
    await fromPalette(app, "Find Individual…");
    await until(() => app.driver.executeScript("return document.querySelector(\"dialog[open] input[aria-label='Find text']\") !== null"), "the Find Individual dialog");
    const load = loadavg()[0].toFixed(1);
    const times = await findTimes(app.driver, ["Surname421", "Surname422"]);
    const count = people.toLocaleString("en");
    console.log(`Find Individual by Name, ${count} people, submit to the people found painted: first ${times[0].toFixed(1)} ms, then ${timesSummary(times.slice(1))}; all ${timesSummary(times)} (load ${load}–${loadavg()[0].toFixed(1)})`);
  } finally {
    await app.stop();
  }
} finally {
  rmSync(home, { recursive: true, force: true });
}
