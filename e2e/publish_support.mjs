// What the report tests share: driving a report view (its buttons, fields, messages and page
// count), opening a report from the Publish workspace, saving its PDF through the native dialog,
// and reading PDFs back with poppler.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { spawnSync } from "node:child_process";
import { answerFileDialog, invokeValue, pressButton, showWorkspace, until } from "./support.mjs";

const projectRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
export const testdata = process.env.KIVORA_TESTDATA || path.join(projectRoot, "../shared/testdata");
export const royal92 = path.join(testdata, "gedcom", "misc", "royal92.ged");
export const torturePicture = path.join(royal92, "..", "..", "torture55", "ImgFile.JPG");

// A PDF of `count` pages, each naming its number, made with the interface's own pdfmake.
export async function makeNumberedPdf(file, count) {
  const pdfmake = createRequire(path.join(projectRoot, "ui", "package.json"))("pdfmake");
  pdfmake.setFonts({ Helvetica: { normal: "Helvetica", bold: "Helvetica-Bold", italics: "Helvetica-Oblique", bolditalics: "Helvetica-BoldOblique" } });
  pdfmake.setLocalAccessPolicy(() => true);
  pdfmake.setUrlAccessPolicy(() => false);
  const content = Array.from({ length: count }, (_, at) => ({ text: `Deed page ${at + 1}`, fontSize: 40, ...(at > 0 ? { pageBreak: "before" } : {}) }));
  await pdfmake.createPdf({ content, defaultStyle: { font: "Helvetica" } }).write(file);
}

export const run = (command, args) => {
  const result = spawnSync(command, args, { encoding: "utf8" });
  if (result.status !== 0) throw new Error(`${command} ${args.join(" ")}: ${result.stderr}`);
  return result.stdout;
};

// The id of the first person found by `query` whose display name starts with `given`.
export async function personId(driver, query, given) {
  const found = await invokeValue(driver, "list_persons", { query, limit: 20, offset: 0 });
  const person = found.find((entry) => entry.display_name.startsWith(given));
  assert.ok(person, `no ${given} among ${JSON.stringify(found)}`);
  return person.id;
}

export const click = (driver, text, within = "body") =>
  until(
    () =>
      driver.executeScript(
        `const button = [...document.querySelectorAll(arguments[1] + " button")].find((b) => b.textContent.trim() === arguments[0] && !b.disabled);
         if (button) button.click();
         return Boolean(button);`,
        text,
        within,
      ),
    `the button ${text}`,
  );

// Types into a field of the report view (or of the options pane `within`) as the user would,
// found by its label. A person picker gets the person's id typed and its row of that person
// clicked once the list shows it.
export const setField = (driver, label, value, within = ".report-options") =>
  until(
    () =>
      driver.executeScript(
        `const picker = [...document.querySelectorAll(arguments[2] + " [role=combobox]")].find((element) => element.getAttribute("aria-label") === arguments[0]);
         if (picker) {
           const row = document.getElementById(picker.getAttribute("aria-controls"))?.querySelector('[data-person-id="' + arguments[1] + '"]');
           if (row) { row.click(); return true; }
           picker.focus();
           Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(picker, String(arguments[1]));
           picker.dispatchEvent(new Event("input", { bubbles: true }));
           return false;
         }
         const field = [...document.querySelectorAll(arguments[2] + " label, " + arguments[2] + " select")].map((element) =>
           element.matches("select") ? (element.getAttribute("aria-label") === arguments[0] ? element : null)
             : element.textContent.trim().startsWith(arguments[0]) ? element.querySelector("input, select") : null).find(Boolean);
         if (!field) return false;
         const prototype = field.matches("select") ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
         if (field.type === "checkbox") { if (field.checked !== arguments[1]) field.click(); return true; }
         Object.getOwnPropertyDescriptor(prototype, "value").set.call(field, String(arguments[1]));
         field.dispatchEvent(new Event(field.matches("select") ? "change" : "input", { bubbles: true }));
         field.dispatchEvent(new FocusEvent("focusout", { bubbles: true }));
         return true;`,
        label,
        value,
        within,
      ),
    `the field ${label}`,
  );

// What the report view says, for a failure's message.
export const viewSays = (driver) =>
  driver.executeScript(`return [...document.querySelectorAll(".report-pages-pane [role=alert], .report-pages-pane [role=status]")].map((e) => e.textContent)`);

export async function statusShows(driver, text) {
  try {
    return await until(() => driver.executeScript(`return document.querySelector(".report-pages-pane")?.textContent.includes(arguments[0])`, text), `the message ${text}`);
  } catch (failure) {
    throw new Error(`${failure.message}; the view says ${JSON.stringify(await viewSays(driver))}`);
  }
}

export const pagesShown = (driver) =>
  until(
    () => driver.executeScript(`const pages = document.querySelector(".report-pages")?.textContent ?? ""; return /^\\d+ pages?$/.test(pages) && pages;`),
    "the page count",
  );

// Opens a report kind from the catalogue; `shown`: the Publish workspace is already shown.
export async function openReport(app, category, label, shown = false) {
  const { driver } = app;
  if (!shown) await showWorkspace(app, "publish", "ctrl+6");
  await pressButton(driver, ".subnav button", "Collection");
  await pressButton(driver, ".publish-categories button", category);
  await pressButton(driver, ".publish-kinds button", label);
  await until(() => driver.executeScript(`return document.querySelector(".publish-entry h3")?.textContent === arguments[0]`, label), `${label} chosen`);
  await pressButton(driver, ".publish-entry button", "Create Report");
  await until(() => driver.executeScript(`return Boolean(document.querySelector(".report-options"))`), "the report view");
}

export async function savePdf(app, file) {
  await click(app.driver, "Save PDF…", ".report-options");
  await answerFileDialog(app, file);
  await statusShows(app.driver, `PDF saved to ${file}`);
}

// A page of a PDF as a grey bitmap at 72 dpi: its width and height in points and its bytes.
export function greyPage(pdf, page) {
  const base = path.join(path.dirname(pdf), `${path.basename(pdf, ".pdf")}-${page}-ink`);
  run("pdftoppm", ["-gray", "-r", "72", "-f", String(page), "-l", String(page), "-singlefile", pdf, base]);
  const pgm = readFileSync(`${base}.pgm`);
  const header = pgm.toString("latin1", 0, 40).match(/^P5\s+(\d+)\s+(\d+)\s+255\s/);
  return { width: Number(header[1]), height: Number(header[2]), offset: header[0].length, pixels: pgm, file: `${base}.pgm` };
}

// The words of a page with their boxes, from pdftotext.
export function wordBoxes(pdf, page) {
  const html = run("pdftotext", ["-bbox", "-f", String(page), "-l", String(page), pdf, "-"]);
  return [...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)].map((m) => ({
    box: m.slice(1, 5).map(Number),
    text: m[5].replace(/&amp;/g, "&"),
  }));
}

// How many pixels of a box of a grey page are darker than `below`.
export function darkIn(grey, [x0, y0, x1, y1], below = 128) {
  let dark = 0;
  for (let y = Math.round(y0); y < Math.round(y1); y += 1) {
    for (let x = Math.round(x0); x < Math.round(x1); x += 1) if (grey.pixels[grey.offset + y * grey.width + x] < below) dark += 1;
  }
  return dark;
}

// Whether each word of the first page has ink inside its box.
export function inkAt(pdf, words) {
  const boxes = wordBoxes(pdf, 1);
  const grey = greyPage(pdf, 1);
  return words.map((word) => {
    const found = boxes.find((entry) => entry.text === word);
    return found ? [word, darkIn(grey, found.box) > 0] : [word, null];
  });
}
