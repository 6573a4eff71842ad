// The Publish workspace's preview of a long Index of Individuals (some fifty pages): only the
// pages near the view stay drawn as the user scrolls, and printing draws every page before the
// print dialog opens.
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { invokeValue, pressButton, screenshot, showWorkspace, treeShown, until, useAppOn, writeGeneratedGedcom } from "../support.mjs";

const PEOPLE = 1630;
const home = mkdtempSync(join(tmpdir(), "kivora-pdfpreview-"));
const tree = join(home, "Roster.kvr");
const gedcom = join(home, "roster.ged");

// The tree is the newest recent one, so the program reopens it as it starts, on the People
// workspace: a Publish shown before that would be left again.
const app = useAppOn(
  home,
  async (driver) => {
    const lifeOf = (id) => ["1 BIRT", `2 DATE ${1700 + (id % 200)}`, "1 DEAT", `2 DATE ${1760 + (id % 200)}`];
    writeGeneratedGedcom(gedcom, PEOPLE, (id) => [`1 NAME Person${id} /Surname${id % 97}/`, ...lifeOf(id)]);
    await driver.manage().setTimeouts({ script: 5 * 60 * 1000 });
    await invokeValue(driver, "new_tree", { path: tree });
    await invokeValue(driver, "import_gedcom", { path: gedcom });
    await invokeValue(driver, "close_tree", {});
  },
  { ready: (app) => treeShown(app, "Roster") },
);

// The preview's pages: how many, which are drawn, and whether each drawn one is within 800 px
// of the scrolling area's visible part.
function pages(driver) {
  return driver.executeScript(`
    const canvases = [...document.querySelectorAll(".report-pages-pane .report-page canvas")];
    if (canvases.length === 0) return null;
    const area = document.querySelector(".report-pages-pane").getBoundingClientRect();
    const drawn = canvases.filter((canvas) => canvas.dataset.drawn);
    const far = drawn.filter((canvas) => {
      const box = canvas.parentElement.getBoundingClientRect();
      return box.bottom < area.top - 800 || box.top > area.bottom + 800;
    });
    const released = canvases.filter((canvas) => !canvas.dataset.drawn && canvas.width === 0).length;
    return { count: canvases.length, label: canvases[0].getAttribute("aria-label"), drawn: drawn.map((c) => Number(c.dataset.page)),
             far: far.map((c) => Number(c.dataset.page)), released, caption: document.querySelector(".report-pages")?.textContent };`);
}

async function pagesShow(what, check) {
  let last;
  try {
    return await until(async () => {
      last = await pages(app.driver);
      return last && check(last) ? last : null;
    }, what);
  } catch (failure) {
    const notices = await app.driver.executeScript(
      `return [...document.querySelectorAll(".publish-workspace [role=alert], .publish-workspace [role=status]")].map((e) => e.textContent);`,
    );
    throw new Error(`${failure.message}; the preview shows ${JSON.stringify(last)} and the notices ${JSON.stringify(notices)}`);
  }
}

// The Index of Individuals, opened from the catalogue as a user would.
async function openIndex(driver) {
  const click = (selector, text) => pressButton(driver, selector, text);
  await click(".publish-categories button", "Person Reports");
  await click(".publish-kinds button", "Index of Individuals");
  await until(() => driver.executeScript(`return document.querySelector(".publish-entry h3")?.textContent === "Index of Individuals"`), "the index chosen");
  await click(".publish-entry button", "Create Report");
}

const scrollTo = (driver, where) =>
  driver.executeScript(`const area = document.querySelector(".report-pages-pane"); area.scrollTop = ${where === "end" ? "area.scrollHeight" : "0"};`);

let count = 0;

test("the long preview keeps only the pages near the view drawn", async () => {
  const { driver } = app;
  await showWorkspace(app, "publish", "ctrl+6");
  await openIndex(driver);
  const first = await pagesShow("the first page drawn", (now) => now.drawn.includes(1));
  count = first.count;
  assert.ok(count >= 40 && count <= 60, `the index has ${count} pages`);
  assert.deepEqual([first.label, first.far], [`Page 1 of ${count}`, []]);
  assert.ok(!first.drawn.includes(count), `the last page is drawn at the top: ${first.drawn}`);
  await screenshot(driver, "pdfpreview");

  await scrollTo(driver, "end");
  const end = await pagesShow("the last page drawn and the first released", (now) => now.drawn.includes(count) && !now.drawn.includes(1));
  assert.deepEqual(end.far, []);
  assert.ok(end.drawn.length < 10 && end.released > count - 10, `too many pages kept: ${JSON.stringify(end)}`);
  assert.equal(end.caption, `${count} pages`);
});

// Page 1's canvas against the pixels it is shown with: its width in the column times the
// column's zoom (WebKit gives an element's box without the zoom around it).
const pageOne = (driver) =>
  driver.executeScript(`const canvas = document.querySelector(".report-page canvas[data-page='1']");
    const zoom = Number(getComputedStyle(document.querySelector(".pdf-preview .report-pages")).zoom);
    return { pixels: canvas.width, shown: Math.round(canvas.clientWidth * zoom * devicePixelRatio), drawn: Boolean(canvas.dataset.drawn) };`);

test("pages are drawn with the pixels they are shown with, again as the zoom changes", async () => {
  const { driver } = app;
  await scrollTo(driver, "top");
  const fit = await until(async () => {
    const now = await pageOne(driver);
    return now.drawn ? now : null;
  }, "page 1 drawn");
  assert.ok(Math.abs(fit.pixels - fit.shown) <= 1, JSON.stringify(fit));
  await driver.executeScript(`const zoom = document.querySelector(".report-output select[aria-label='Zoom']");
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(zoom, "150");
    zoom.dispatchEvent(new Event("change", { bubbles: true }));`);
  const zoomed = await until(async () => {
    const now = await pageOne(driver);
    return now.drawn && now.pixels !== fit.pixels ? now : null;
  }, "page 1 drawn again at 150 %");
  assert.ok(Math.abs(zoomed.pixels - zoomed.shown) <= 1 && zoomed.shown > fit.shown, JSON.stringify(zoomed));
  await screenshot(driver, "pdfpreview_zoom150");
  await driver.executeScript(`const zoom = document.querySelector(".report-output select[aria-label='Zoom']");
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(zoom, "0");
    zoom.dispatchEvent(new Event("change", { bubbles: true }));`);
  await until(async () => (await pageOne(driver)).pixels === fit.pixels, "page 1 drawn again to fit");
});

// A missing file would be answered with the page itself, so each must not begin as HTML does.
test("the page's assets hold pdf.js's character maps, standard fonts and image decoders", async () => {
  const files = ["pdfjs/cmaps/Adobe-Japan1-UCS2.bcmap", "pdfjs/standard_fonts/FoxitSerif.pfb", "pdfjs/wasm/openjpeg.wasm"];
  const served = await app.driver.executeAsyncScript(
    `const [files, done] = [arguments[0], arguments[arguments.length - 1]];
     Promise.all(files.map(async (file) => {
       const bytes = new Uint8Array(await (await fetch(new URL(file, document.baseURI))).arrayBuffer());
       return [file, bytes.length > 0 && bytes[0] !== 0x3c];
     })).then(done, (error) => done(String(error)));`,
    files,
  );
  assert.deepEqual(served, files.map((file) => [file, true]));
  // pdf.js compiles its decoders from a stream, which WebAssembly allows only with its own type.
  const compiled = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     WebAssembly.compileStreaming(fetch(new URL("pdfjs/wasm/openjpeg.wasm", document.baseURI)))
       .then(() => "compiled", (error) => String(error)).then(done);`,
  );
  assert.equal(compiled, "compiled");
});

test("Print draws every page before the print dialog, then frees the far ones again", async () => {
  const { driver } = app;
  await scrollTo(driver, "top");
  await pagesShow("the first page drawn", (now) => now.drawn.includes(1) && !now.drawn.includes(count));
  // The print dialog stands aside: the page notes how many pages were drawn when it was asked for.
  await driver.executeScript(`
    window.__printedPages = null;
    window.print = () => {
      const drawn = [...document.querySelectorAll(".report-page canvas[data-drawn]")];
      window.__printedPages = [drawn.length, new Set(drawn.map((canvas) => canvas.width)).size, drawn[0].width];
    };`);
  await driver.executeScript(`
    [...document.querySelectorAll(".report-output button")].find((button) => button.textContent.trim() === "Print…").click();`);
  const printed = await until(() => driver.executeScript("return window.__printedPages"), "the print dialog");
  // Every page at twice its size at 100 %, whatever the preview's zoom.
  assert.deepEqual(printed, [count, 1, 1632]);
  await pagesShow("the far pages released after printing", (now) => now.drawn.length < 10 && now.far.length === 0);
  const button = await driver.executeScript(
    `return [...document.querySelectorAll(".report-output button")].find((b) => b.textContent.trim() === "Print…")?.disabled;`,
  );
  assert.equal(button, false);
});

test("leaving the workspace closes the document, and coming back draws it again", async () => {
  await showWorkspace(app, "people", "ctrl+2");
  await until(async () => (await pages(app.driver)) === null, "the preview gone");
  await showWorkspace(app, "publish", "ctrl+6");
  await openIndex(app.driver);
  await pagesShow("the first page drawn again", (now) => now.drawn.includes(1));
});
