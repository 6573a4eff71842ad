// The PDF preview in the real program under Xvfb: the Publish workspace's Index of Individuals of
// 1,630 people (some 50 pages), opened again and again. For each opening it measures the
// composing (Create Report clicked until the document's bytes reach the preview, which mounts
// with them) and the first page (from those bytes to the frame after page 1 is drawn). The first
// opening also loads pdf.js, its worker and pdfmake; later ones find them loaded.
// `node bench/pdfpreview.mjs` with KIVORA_BINARY naming the program. It is a script, not a test:
// no timing is asserted.
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { importedTree, startSettledOn, timesSummary, writeGeneratedGedcom } from "../support.mjs";

const people = 1630;
const rounds = 10;
const home = mkdtempSync(join(tmpdir(), "kivora-bench-pdfpreview-"));
const tree = join(home, "Roster.kvr");
const gedcom = join(home, "roster.ged");

function makeTree() {
  const life = (id) => ["1 BIRT", `2 DATE ${1700 + (id % 200)}`, "1 DEAT", `2 DATE ${1760 + (id % 200)}`];
  writeGeneratedGedcom(gedcom, people, (id) => [`1 NAME Person${id} /Surname${id % 97}/`, ...life(id)]);
  return importedTree({ home, tree, gedcom });
}

// Clicks a workspace tab; with "Publish", creates the Index of Individuals, waits for the preview
// and its first drawn page, and gives [Create Report to bytes, bytes to the frame after page 1 is
// drawn].
function openWorkspace(driver, label) {
  return driver.executeAsyncScript(
    `const [label, done] = [arguments[0], arguments[arguments.length - 1]];
     let clicked = 0;
     let bytes = 0;
     const press = (selector, text) => {
       const button = [...document.querySelectorAll(selector)].find((b) => b.textContent.trim().startsWith(text));
       button?.click();
       return Boolean(button);
     };
     const create = () => {
       if (!press(".publish-categories button", "Person Reports")) return setTimeout(create, 0);
       press(".publish-kinds button", "Index of Individuals");
       clicked = performance.now();
       press(".publish-entry button", "Create Report");
       look();
     };
     const look = () => {
       if (label !== "Publish") {
         if (!document.querySelector(".pdf-preview")) return requestAnimationFrame(() => done(null));
         return requestAnimationFrame(look);
       }
       bytes ||= document.querySelector(".pdf-preview") ? performance.now() : 0;
       if (document.querySelector(".report-page canvas[data-page='1'][data-drawn]")) {
         const drawn = performance.now();
         return requestAnimationFrame(() => done([bytes - clicked, performance.now() - bytes, drawn - bytes]));
       }
       setTimeout(look, 0);
     };
     [...document.querySelectorAll(".ws-tab")].find((tab) => tab.textContent.includes(label)).click();
     label === "Publish" ? create() : look();`,
    label,
  );
}

try {
  await makeTree();
  const app = await startSettledOn({ home, tree, scriptTimeout: 2 * 60 * 1000 });
  try {
    const { driver } = app;
    const openings = [];
    for (let round = 0; round < rounds; round += 1) {
      openings.push(await openWorkspace(driver, "Publish"));
      await driver.sleep(500);
      await openWorkspace(driver, "People");
      await driver.sleep(500);
    }
    const [first, ...rest] = openings;
    const column = (index) => rest.map((opening) => opening[index]);
    console.log(
      `first opening (pdf.js, its worker and pdfmake loaded): composed in ${first[0].toFixed(0)} ms; ` +
        `bytes to page 1 drawn ${first[2].toFixed(0)} ms, to the next frame ${first[1].toFixed(0)} ms`,
    );
    console.log(`composing ${people} people, some 50 pages (Create Report clicked to the bytes in the preview): ${timesSummary(column(0))}`);
    console.log(`first PDF page, bytes to page 1 drawn: ${timesSummary(column(2))}; to the next frame ${timesSummary(column(1))} (target < 300 ms)`);
    console.log(`load ${loadavg()[0].toFixed(1)}`);
  } finally {
    await app.stop();
  }
} finally {
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}
