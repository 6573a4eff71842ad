// The book composer on royal92, as a user makes a book: a title page with the preparer from the
// user information, contents, a text page, a saved report and chart, William's story, his
// portrait and a 55-page deed (a PDF made here), and a private page, with a border and the
// portrait as background. The saved PDF is read back with poppler: the contents list every
// heading with the page it is on, the deed gives 40 pages, the private page is absent, and the
// border and pictures are drawn. A saved report changed afterwards leaves the book's copy alone.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { click, darkIn, greyPage, makeNumberedPdf, personId, royal92, run, setField, torturePicture } from "../publish_support.mjs";
import { answerFileDialog, importedTree, invokeValue, pressButton, screenshot, showWorkspace, treeShown, until, useAppOn } from "../support.mjs";

const DEED_PAGES = 55;
const COMPOSER = ".book-composer";

// Sets a field of the composer's item `number` (counted from 1) by its label.
const setItemField = (driver, number, label, value) => setField(driver, label, value, `${COMPOSER} .book-item:nth-child(${number})`);

// Types into a text area of item `number` by its label.
const setItemText = (driver, number, label, value) =>
  until(
    () =>
      driver.executeScript(
        `const field = [...document.querySelectorAll(arguments[0] + " label")].find((element) => element.textContent.trim().startsWith(arguments[1]))?.querySelector("textarea");
         if (!field) return false;
         Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(field, arguments[2]);
         field.dispatchEvent(new Event("input", { bubbles: true }));
         return true;`,
        `${COMPOSER} .book-item:nth-child(${number})`,
        label,
        value,
      ),
    `the text ${label} of item ${number}`,
  );

// Chooses an entry of one of the composer's lists by its value.
const choose = (driver, label, value) =>
  until(
    () =>
      driver.executeScript(
        `const select = [...document.querySelectorAll(arguments[2] + " select")].find((element) => element.getAttribute("aria-label") === arguments[0] || element.closest("label")?.textContent.trim().startsWith(arguments[0]));
         if (!select || ![...select.options].some((option) => option.value === arguments[1])) return false;
         Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, arguments[1]);
         select.dispatchEvent(new Event("change", { bubbles: true }));
         return true;`,
        label,
        String(value),
        COMPOSER,
      ),
    `the choice ${value} of ${label}`,
  );

const itemCount = (driver) => driver.executeScript(`return document.querySelectorAll(arguments[0] + " .book-item").length`, COMPOSER);
const composerSays = (driver, text) =>
  until(() => driver.executeScript(`return document.querySelector(arguments[0])?.textContent.includes(arguments[1])`, COMPOSER, text), `the composer saying ${text}`);
const pagesShown = (driver) =>
  until(
    () => driver.executeScript(`const pages = document.querySelector(arguments[0] + " .report-pages")?.textContent ?? ""; return /^\\d+ pages?$/.test(pages) && pages;`, COMPOSER),
    "the book's page count",
  );

async function addChosen(driver, label, value) {
  const before = await itemCount(driver);
  await choose(driver, label, value);
  await until(async () => (await itemCount(driver)) === before + 1, `${value} of ${label} added`);
}

async function addPage(driver, label) {
  const before = await itemCount(driver);
  await click(driver, label, `${COMPOSER} .book-add-pages`);
  await until(async () => (await itemCount(driver)) === before + 1, `the ${label} added`);
  return before + 1;
}

// The page each heading of `texts` first stands on as a line of its own after page `after`.
function pagesOf(file, after, pages, texts) {
  const found = {};
  for (let page = after + 1; page <= pages; page += 1) {
    const lines = run("pdftotext", ["-f", String(page), "-l", String(page), file, "-"]).split("\n").map((line) => line.trim());
    for (const wanted of texts) if (found[wanted] === undefined && lines.includes(wanted)) found[wanted] = page;
  }
  return found;
}

// Pages of the book beside the screenshots, to be looked at.
function keepPages(file, pages) {
  const folder = process.env.KIVORA_SCREENSHOTS;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  for (const page of pages) run("pdftoppm", ["-png", "-r", "60", "-f", String(page), "-l", String(page), "-singlefile", file, path.join(folder, `books_page_${page}`)]);
}

if (!existsSync(royal92) || !existsSync(torturePicture)) {
  test("books of royal92", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const home = mkdtempSync(path.join(tmpdir(), "kivora-books-"));
  const tree = path.join(home, "Royal.kvr");
  const deed = path.join(home, "deed.pdf");
  const ids = {};
  const app = useAppOn(
    home,
    () =>
      importedTree({
        home,
        tree,
        gedcom: royal92,
        more: async (driver) => {
          await makeNumberedPdf(deed, DEED_PAGES);
          ids.william = await personId(driver, "William Arthur", "William Arthur");
          const target = { kind: "person", id: ids.william };
          ids.portrait = (await invokeValue(driver, "media_add", { sourcePath: torturePicture, target, caption: "Portrait" })).id;
          ids.deed = (await invokeValue(driver, "media_add", { sourcePath: deed, target, caption: "Deed" })).id;
          const info = { name: "Ann Archivist", address: "1 Palace Road\nLondon", phone: "555 0100", email: "ann@example.org" };
          await invokeValue(driver, "ui_setting_set", { name: "user.info", value: JSON.stringify(info) });
          const report = { id: "report-1", name: "Windsors", kind: "individuals", rootId: null, options: { nameFilter: "Windsor", includePrivate: false } };
          const chart = { id: "chart-1", name: "William's ancestors", kind: "verticalPedigree", rootId: ids.william, options: { generations: 3 } };
          await invokeValue(driver, "ui_setting_set", { name: "publish.saved_reports", value: JSON.stringify([report]) });
          await invokeValue(driver, "ui_setting_set", { name: "publish.saved_charts", value: JSON.stringify([chart]) });
        },
      }),
    { ready: (app) => treeShown(app, "Royal") },
  );

  test("a book of every kind of item, saved as PDF and read back", async () => {
    const { driver } = app;
    await showWorkspace(app, "publish", "ctrl+6");
    await pressButton(driver, ".subnav button", "Collection");
    await pressButton(driver, ".publish-categories button", "Saved Books");
    await pressButton(driver, ".publish-kinds button", "Create Book");
    await until(() => driver.executeScript(`return Boolean(document.querySelector(arguments[0] + " .book-item"))`, COMPOSER), "the book composer");

    await setField(driver, "Book name", "Royal book", COMPOSER);
    await setItemField(driver, 1, "Item title", "The Royal Family");
    await click(driver, "Use User Information", COMPOSER);
    await until(() => driver.executeScript(`return [...document.querySelectorAll(arguments[0] + " input")].some((input) => input.value === "Ann Archivist")`, COMPOSER), "the preparer filled in");
    const text = await addPage(driver, "Text page");
    await setItemField(driver, text, "Item title", "Introduction");
    await setItemText(driver, text, "Text", "# Origins\nThe **royal** line of *Windsor*.\n- Kings and queens");
    await addChosen(driver, "Saved publication", "r:report-1");
    await addChosen(driver, "Saved publication", "c:chart-1");
    await setField(driver, "Story about", ids.william, COMPOSER);
    const beforeStory = await itemCount(driver);
    await click(driver, "Add story", COMPOSER);
    await composerSays(driver, "Added a story draft with");
    assert.equal(await itemCount(driver), beforeStory + 1);
    await addChosen(driver, "Picture or PDF", ids.portrait);
    await addChosen(driver, "Picture or PDF", ids.deed);
    await composerSays(driver, "PDF pages are printed as images (up to 40 pages).");
    const secret = await addPage(driver, "Text page");
    await setItemField(driver, secret, "Item title", "Secret page");
    await setItemText(driver, secret, "Text", "Not for the public.");
    await setItemField(driver, secret, "Private item", true);
    await choose(driver, "Border", "single");
    await choose(driver, "Background picture", ids.portrait);
    assert.equal(await itemCount(driver), 9);

    // The saved report changes after it was added: the book keeps its copy.
    const changed = { id: "report-1", name: "Windsors", kind: "individuals", rootId: null, options: { nameFilter: "Mountbatten" } };
    await invokeValue(driver, "ui_setting_set", { name: "publish.saved_reports", value: JSON.stringify([changed]) });
    await click(driver, "Save Book", COMPOSER);
    await composerSays(driver, "Saved “Royal book” in this tree.");
    const books = JSON.parse(await invokeValue(driver, "ui_setting_get", { name: "publish.saved_books" }));
    assert.equal(books[0].items.find((item) => item.type === "report").definition.options.nameFilter, "Windsor");

    await pagesShown(driver);
    const withheld = await driver.executeScript(`return document.querySelector(".book-withheld")?.textContent ?? ""`);
    assert.equal(withheld, "");
    await screenshot(driver, "books_composer");
    const file = path.join(home, "Royal book.pdf");
    await click(driver, "Save PDF…", COMPOSER);
    await answerFileDialog(app, file);
    await composerSays(driver, `PDF saved to ${file}`);

    const info = run("pdfinfo", [file]);
    const pages = Number(/Pages:\s+(\d+)/.exec(info)[1]);
    assert.match(info, /Title:\s+Royal book/);
    assert.match(info, /Creator:\s+Kivora/);
    const whole = run("pdftotext", [file, "-"]);
    assert.ok(!whole.includes("Secret page") && !whole.includes("Not for the public"), "the private page is printed");
    assert.ok(whole.includes("Prepared by") && whole.includes("Ann Archivist") && whole.includes("1 Palace Road"), whole.slice(0, 600));
    assert.ok(!whole.includes("Chart not included"), "the chart was not drawn");

    // The contents list every heading with the page it is on.
    const story = /The Story of [^\n]+/.exec(whole)[0].trim();
    const headings = ["The Royal Family", "Contents", "Introduction", "Windsors", "William's ancestors", story, "Portrait", "Deed"];
    const contents = run("pdftotext", ["-layout", "-f", "2", "-l", "2", file, "-"]);
    const listed = Object.fromEntries(
      headings.map((heading) => {
        const line = contents.split("\n").find((entry) => entry.trim().startsWith(heading) && /\d+\s*$/.test(entry));
        assert.ok(line, `${heading} is not in the contents: ${contents}`);
        return [heading, Number(/(\d+)\s*$/.exec(line)[1])];
      }),
    );
    assert.deepEqual([listed["The Royal Family"], listed.Contents], [1, 2]);
    const found = pagesOf(file, 2, pages, headings.slice(2));
    assert.deepEqual(found, Object.fromEntries(headings.slice(2).map((heading) => [heading, listed[heading]])));
    // The deed's 40 pages are the book's last.
    assert.equal(pages - listed.Deed + 1, 40);

    // The border runs round every page; the portrait page and the first deed page carry pictures.
    const grey = greyPage(file, listed.Introduction);
    const inset = Math.round(0.75 * 72 / 2);
    assert.ok(darkIn(grey, [inset + 20, inset - 1, grey.width - inset - 20, inset + 2], 160) > 200, "no border rule at the top");
    const portraitPage = greyPage(file, listed.Portrait);
    assert.ok(darkIn(portraitPage, [80, 150, portraitPage.width - 80, portraitPage.height - 150], 200) > 2000, "no portrait drawn");
    // The deed's first page as a picture: its large "Deed page 1" under the heading.
    const deedPage = greyPage(file, listed.Deed);
    assert.ok(darkIn(deedPage, [60, 110, deedPage.width - 60, 220], 160) > 300, "no deed page drawn");
    keepPages(file, [1, 2, listed.Introduction, listed.Windsors, listed["William's ancestors"], listed[story], listed.Portrait, listed.Deed, pages]);
  });
}
