// How soon a dialog of the window is drawn: from the menu command (sent to the page as a native
// menu choice arrives) to the first frame painted with the dialog open, worst of 20 for each of
// the tree browser, backup, restore, save-as and privacy dialogs, on the royal92 tree.
// `node bench/dialogs.mjs` with KIVORA_BINARY naming the program. It is a script, not a test: no
// timing is asserted.
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { importedTree, startApp, timesSummary, until } from "../support.mjs";

const projectRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const testdata = process.env.KIVORA_TESTDATA || path.join(projectRoot, "../shared/testdata");
const royal92 = path.join(testdata, "gedcom", "misc", "royal92.ged");
const rounds = 20;
const DIALOGS = [
  ["tree-browser", "Tree Browser"],
  ["backup", "Backup tree"],
  ["restore", "Restore backup"],
  ["save-as", "Save tree as"],
  ["privacy", "Privacy"],
];

// Sends the command, waits for the dialog and the frame after it, closes it and lets the page
// settle a moment before the next round.
function openTimes(driver, id, title) {
  return driver.executeAsyncScript(
    `const [id, title, rounds, done] = [arguments[0], arguments[1], arguments[2], arguments[arguments.length - 1]];
     const shown = () => [...document.querySelectorAll("dialog[open] .dialog-title")].some((h) => h.textContent === title);
     const times = [];
     const next = () => {
       if (times.length === rounds) return done(times);
       setTimeout(() => {
         const started = performance.now();
         window.dispatchEvent(new CustomEvent("kivora-event", { detail: { event: "menu-command", payload: { window: "main", id } } }));
         const look = () => {
           if (!shown()) return requestAnimationFrame(look);
           requestAnimationFrame(() => {
             times.push(performance.now() - started);
             document.querySelector("dialog[open] .dialog-close").click();
             next();
           });
         };
         requestAnimationFrame(look);
       }, 200);
     };
     next();`,
    id,
    title,
    rounds,
  );
}

if (!existsSync(royal92)) {
  console.log(`no test data at ${royal92}`);
} else {
  const home = mkdtempSync(path.join(tmpdir(), "kivora-bench-dialogs-"));
  const tree = path.join(home, "Royal.kvr");
  try {
    await importedTree({ home, tree, gedcom: royal92 });
    const app = await startApp({ home, args: [tree] });
    try {
      const { driver } = app;
      await driver.manage().setTimeouts({ script: 120000 });
      await until(() => driver.executeScript("return document.querySelector('.m-topbar-tree-name')?.textContent === 'Royal'"), "the tree");
      await driver.sleep(2000);
      for (const [id, title] of DIALOGS) {
        const times = await openTimes(driver, id, title);
        console.log(`${title}: menu command to painted frame ${timesSummary(times)} (load ${loadavg()[0].toFixed(1)})`);
      }
    } finally {
      await app.stop();
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}
