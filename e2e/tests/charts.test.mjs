// The chart designer on royal92, as a user makes charts: a Vertical Pedigree of four generations
// saved as PDF (read back with poppler), SVG (checked by xmllint, drawn by rsvg-convert) and PNG
// (its header read), a clicked box made the primary person, a book of twelve generations, the
// chart and its settings saved in the tree, William's portrait in his box (then cropped and
// turned), the horizontal hourglass with his brother, curved connectors and packed columns, and
// the preparer under a relationship chart, and a chart too large for 150 dpi as a PNG at the
// pixel limit.
import assert from "node:assert/strict";
import { createReadStream, existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { createInflate } from "node:zlib";
import { Key } from "selenium-webdriver";
import { click as clickIn, personId, royal92, run, setField as setFieldIn } from "../publish_support.mjs";
import { answerFileDialog, importedTree, invokeValue, pressButton, screenshot, showWorkspace, treeShown, until, useAppOn } from "../support.mjs";

// William's name as the tree holds it here: what an SVG must escape.
const MARKED = `Wil & <Art> "Q"`;
const portrait = path.join(royal92, "..", "..", "torture55", "ImgFile.JPG");

// The words of a PDF's first page with their boxes, in points.
function wordBoxes(pdf) {
  const html = run("pdftotext", ["-bbox", "-f", "1", "-l", "1", pdf, "-"]);
  return [...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)].map((m) => ({
    box: m.slice(1, 5).map(Number),
    text: m[5].replace(/&amp;/g, "&").replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&quot;/g, '"'),
  }));
}

// How many dark pixels the first page of a PDF has inside each box, drawn at 144 dpi.
function inkIn(pdf, boxes) {
  const base = path.join(path.dirname(pdf), `${path.basename(pdf, ".pdf")}-ink`);
  run("pdftoppm", ["-gray", "-r", "144", "-f", "1", "-l", "1", "-singlefile", pdf, base]);
  const pgm = readFileSync(`${base}.pgm`);
  const header = pgm.toString("latin1", 0, 40).match(/^P5\s+(\d+)\s+(\d+)\s+255\s/);
  const width = Number(header[1]);
  const offset = header[0].length;
  return boxes.map(([x0, y0, x1, y1]) => {
    let dark = 0;
    for (let y = Math.floor(y0 * 2); y < Math.ceil(y1 * 2); y += 1) for (let x = Math.floor(x0 * 2); x < Math.ceil(x1 * 2); x += 1) if (pgm[offset + y * width + x] < 160) dark += 1;
    return dark;
  });
}

// A PNG of RGB rows read back as a stream, never whole: its size, its pixel bytes counted, and
// whether its first and last tenth of rows hold ink.
async function pngRows(file) {
  const bytes = readFileSync(file);
  const [width, height] = [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
  const stride = 1 + 3 * width;
  const inflate = createInflate();
  const read = { width, height, colourType: bytes[25], length: 0, inkTop: false, inkBottom: false };
  inflate.on("data", (data) => {
    for (let i = 0; i < data.length; i += 1) {
      const at = read.length + i;
      if (at % stride === 0 || data[i] > 100) continue;
      const row = Math.floor(at / stride);
      if (row < height / 10) read.inkTop = true;
      if (row >= height - height / 10) read.inkBottom = true;
    }
    read.length += data.length;
  });
  const ended = new Promise((resolve, reject) => inflate.on("end", resolve).on("error", reject));
  for (let at = 8; bytes.toString("latin1", at + 4, at + 8) !== "IEND"; at += 12 + bytes.readUInt32BE(at)) {
    if (bytes.toString("latin1", at + 4, at + 8) === "IDAT") inflate.write(bytes.subarray(at + 8, at + 8 + bytes.readUInt32BE(at)));
  }
  inflate.end();
  await ended;
  return read;
}

if (!existsSync(royal92) || !existsSync(portrait)) {
  test("charts of royal92", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const home = mkdtempSync(path.join(tmpdir(), "kivora-charts-"));
  const tree = path.join(home, "Royal.kvr");
  const ids = {};
  const app = useAppOn(
    home,
    () =>
      importedTree({
        home,
        tree,
        gedcom: royal92,
        more: async (driver) => {
          const william = await personId(driver, "William Arthur", "William Arthur");
          ids.william = william;
          const person = await invokeValue(driver, "get_person", { id: william });
          const names = person.names.map((name) => (name.preferred || person.names.length === 1 ? { ...name, given: MARKED } : name));
          await invokeValue(driver, "save_person", { id: william, input: { names, sex: person.sex, private: person.private } });
          ids.portrait = (await invokeValue(driver, "media_add", { sourcePath: portrait, target: { kind: "person", id: william }, caption: "William", portrait: true })).id;
          await invokeValue(driver, "ui_setting_set", { name: "user.info", value: JSON.stringify({ name: "Anna Nowak", address: "1 Main St", phone: "", email: "anna@example.org" }) });
        },
      }),
    { ready: (app) => treeShown(app, "Royal") },
  );

  const click = (driver, text) => clickIn(driver, text, ".chart-options");
  const setField = (driver, label, value) => setFieldIn(driver, label, value, ".chart-options");
  const viewSays = (driver) => driver.executeScript(`return document.querySelector(".chart-pages-pane")?.textContent ?? ""`);
  const says = async (driver, text) => {
    try {
      return await until(() => driver.executeScript(`return document.querySelector(".chart-pages-pane")?.textContent.includes(arguments[0])`, text), `the message ${text}`);
    } catch (failure) {
      throw new Error(`${failure.message}; the view says ${JSON.stringify(await viewSays(driver))}`);
    }
  };
  // The size line once the chart follows the options, and the first page drawn.
  const settled = (driver, pattern) =>
    until(
      () =>
        driver.executeScript(
          `const line = document.querySelector(".chart-size")?.textContent ?? "";
           return new RegExp(arguments[0]).test(line) && !line.includes("updating") && Boolean(document.querySelector(".chart-page[data-drawn=true] svg")) && line;`,
          pattern,
        ),
      `the chart drawn (${pattern})`,
    );

  async function openChart(driver, label) {
    await showWorkspace(app, "publish", "ctrl+6");
    await pressButton(driver, ".subnav button", "Collection");
    await pressButton(driver, ".publish-categories button", "Charts");
    await pressButton(driver, ".publish-kinds button", label);
    await until(() => driver.executeScript(`return document.querySelector(".publish-entry h3")?.textContent === arguments[0]`, label), `${label} chosen`);
    await pressButton(driver, ".publish-entry button", "Create Chart");
    await until(() => driver.executeScript(`return Boolean(document.querySelector(".chart-options"))`), "the chart designer");
  }

  async function exportAs(driver, button, file, done) {
    await click(driver, button);
    await answerFileDialog(app, file);
    await says(driver, `${done} saved to ${file}`);
  }

  test("a Vertical Pedigree of four generations as PDF, SVG and PNG", async () => {
    const { driver } = app;
    await openChart(driver, "Vertical Pedigree Chart");
    await setField(driver, "Primary person", ids.william);
    await setField(driver, "Generations", 4);
    const line = await settled(driver, "^Pages: \\d+ · Paper size: 11\\.0 x 8\\.5 · Chart size: ");
    await screenshot(driver, "chart_vertical_pedigree");

    const pdf = path.join(home, "pedigree.pdf");
    await exportAs(driver, "Save PDF…", pdf, "PDF");
    const info = run("pdfinfo", [pdf]);
    assert.match(info, /Page size:\s+792 x 612 pts \(letter\)/);
    assert.match(info, /Creator:\s+Kivora/);
    const pages = Number(/Pages:\s+(\d+)/.exec(info)[1]);
    assert.ok(line.startsWith(`Pages: ${pages} `), `${line} against ${pages} pages`);
    const text = run("pdftotext", [pdf, "-"]);
    for (const name of [MARKED, "Philip", "Elizabeth_II"]) assert.ok(text.includes(name), `${name} is not in ${text.slice(0, 500)}`);
    const words = wordBoxes(pdf).filter((word) => ["Wil", "Philip", "Elizabeth_II"].includes(word.text));
    assert.ok(words.length >= 3, JSON.stringify(words));
    const pdfInk = inkIn(pdf, words.map((word) => word.box));
    assert.ok(pdfInk.every((dark) => dark > 0), `no ink in the PDF's boxes: ${pdfInk}`);

    const svg = path.join(home, "pedigree.svg");
    await exportAs(driver, "Export SVG…", svg, "SVG");
    run("xmllint", ["--noout", svg]);
    const source = readFileSync(svg, "utf8");
    assert.ok(source.startsWith("<svg"), source.slice(0, 80));
    const [, width, height, viewWidth, viewHeight] = /^<svg[^>]* width="([\d.]+)pt" height="([\d.]+)pt" viewBox="0 0 ([\d.]+) ([\d.]+)"/.exec(source);
    assert.equal(width, viewWidth);
    assert.equal(height, viewHeight);
    assert.equal(Number(height), 612);
    assert.equal(Number(width), 792 * Math.ceil(pages));
    assert.ok(source.includes("Wil &amp; &lt;Art&gt; &quot;Q&quot;"), "the name is not escaped");
    assert.ok(!source.includes("<Art>"), "the name is written raw");
    const drawn = path.join(home, "pedigree-svg.pdf");
    run("rsvg-convert", ["-f", "pdf", "-o", drawn, svg]);
    const svgInk = inkIn(drawn, words.map((word) => word.box));
    assert.ok(svgInk.every((dark) => dark > 0), `no ink where the PDF has it: ${svgInk}`);

    const png = path.join(home, "pedigree.png");
    await exportAs(driver, "Export PNG…", png, "PNG");
    const bytes = readFileSync(png);
    // For a person to look at beside the screenshots.
    if (process.env.KIVORA_SCREENSHOTS) writeFileSync(path.join(process.env.KIVORA_SCREENSHOTS, "chart_vertical_pedigree_export.png"), bytes);
    assert.equal(bytes.toString("latin1", 12, 16), "IHDR");
    const [pixelsWide, pixelsHigh] = [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
    // Small enough for 150 dots per inch.
    assert.equal(pixelsWide, Math.floor((Number(width) / 72) * 150));
    assert.equal(pixelsHigh, Math.floor((Number(height) / 72) * 150));
  });

  test("a clicked box is drawn selected and becomes the primary person", async () => {
    const { driver } = app;
    // A click in the middle of Charles's box, on the page under it.
    await until(
      () =>
        driver.executeScript(`const group = [...document.querySelectorAll(".chart-page[data-drawn=true] g[data-box]")].find((g) => g.textContent.startsWith("Charles"));
          if (!group) return false;
          const box = group.getBoundingClientRect();
          group.closest(".chart-page").dispatchEvent(new MouseEvent("click", { bubbles: true, clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 }));
          return true;`),
      "Charles's box",
    );
    await until(() => driver.executeScript(`return Boolean(document.querySelector('.chart-page [stroke="#1f6fd1"]'))`), "the box drawn selected");
    await click(driver, "Make primary person");
    await until(
      () => driver.executeScript(`return [...document.querySelectorAll(".chart-page[data-drawn=true] text")].some((t) => t.textContent.startsWith("Vertical Pedigree Chart for Charles"))`),
      "the chart rooted at Charles",
    );
  });

  test("a book of twelve generations continues across numbered pages", async () => {
    const { driver } = app;
    await setField(driver, "Primary person", ids.william);
    await setField(driver, "Generations", 12);
    await setField(driver, "Layout", "book");
    const line = await settled(driver, "· Book: 4 generations per page, \\d+%$");
    const pages = Number(/^Pages: (\d+)/.exec(line)[1]);
    assert.ok(pages > 3, line);
    await screenshot(driver, "chart_vertical_pedigree_book");
    const pdf = path.join(home, "book.pdf");
    await exportAs(driver, "Save PDF…", pdf, "PDF");
    const text = run("pdftotext", [pdf, "-"]);
    assert.ok(text.includes(`Page 1 of ${pages}`), text.slice(0, 300));
    assert.ok(text.includes(`Page ${pages} of ${pages}`));
    assert.ok(text.includes("Continued on"));
    assert.ok(text.includes("page 2"));
    assert.ok(text.includes("Continued from page 1"));
  });

  test("a Relationship Chart between two cousins names their relationship", async () => {
    const { driver } = app;
    await openChart(driver, "Relationship Chart");
    const peter = await personId(driver, "Peter Mark", "Peter Mark Andrew");
    await setField(driver, "Relation from", ids.william);
    // Relation to by keys: typed into the picker, Peter's row reached with Down and taken with Enter.
    await driver.executeScript(`document.querySelector('.chart-options [role=combobox][aria-label="Relation to"]').focus()`);
    await driver.actions().sendKeys("phillips").perform();
    const rows = await until(
      () => driver.executeScript(`const rows = [...document.querySelectorAll('.chart-options [role=listbox][aria-label="Relation to"] [role=option]')]; return rows.length > 1 && rows.map((row) => Number(row.dataset.personId));`),
      "the people matching phillips",
    );
    const at = rows.indexOf(peter);
    assert.ok(at >= 0, `no Peter among ${rows}`);
    await driver.actions().sendKeys(...Array(at).fill(Key.ARROW_DOWN), Key.ENTER).perform();
    await until(() => driver.executeScript(`return document.querySelector('.chart-options [role=combobox][aria-label="Relation to"]').getAttribute("aria-expanded") === "false"`), "the picker closed");
    const headline = `Peter Mark Andrew Phillips is the 1st cousin of ${MARKED} Windsor`;
    await until(
      () => driver.executeScript(`return [...document.querySelectorAll(".chart-page[data-drawn=true] text")].some((t) => t.textContent === arguments[0])`, headline),
      `the headline ${headline}`,
    );
    await screenshot(driver, "chart_relationship");
    await setField(driver, "Include preparer information", true);
    await until(
      () => driver.executeScript(`const texts = [...document.querySelectorAll(".chart-page[data-drawn=true] text")].map((t) => t.textContent); return texts.includes("Prepared by: Anna Nowak") && texts.includes("anna@example.org");`),
      "the preparer drawn",
    );
    await screenshot(driver, "chart_relationship_preparer");
  });

  test("William's portrait is drawn in his box and saved in the PDF", async () => {
    const { driver } = app;
    await openChart(driver, "Vertical Pedigree Chart");
    await setField(driver, "Primary person", ids.william);
    await setField(driver, "Generations", 2);
    await setField(driver, "Pictures", true);
    await until(
      () => driver.executeScript(`return [...document.querySelectorAll(".chart-page[data-drawn=true] g[data-box]")].some((g) => g.textContent.startsWith(arguments[0]) && g.querySelector('image[href^="data:image/jpeg;base64,"]'))`, MARKED),
      "the portrait in William's box",
    );
    await settled(driver, "^Pages: 1 ");
    await screenshot(driver, "chart_portrait");
    const pdf = path.join(home, "portrait.pdf");
    await exportAs(driver, "Save PDF…", pdf, "PDF");
    const images = run("pdfimages", ["-list", pdf]).trim().split("\n").slice(2);
    assert.equal(images.length, 1, images.join("\n"));
  });

  test("William's portrait is drawn with the crop and turn saved for it", async () => {
    const { driver } = app;
    const item = (await invokeValue(driver, "media_presentations", {})).find((each) => each.id === ids.portrait);
    assert.ok(item, `the portrait ${ids.portrait} among the presentations`);
    // The right half of the 100 × 100 picture kept, then turned a quarter: 100 wide, 50 high.
    await invokeValue(driver, "media_save_presentation", { input: { id: item.id, categories: item.categories, edits: { rotation: 90, left: 0.5, top: 0, right: 0, bottom: 0 } } });
    await openChart(driver, "Vertical Pedigree Chart");
    await setField(driver, "Primary person", ids.william);
    await setField(driver, "Generations", 2);
    await setField(driver, "Pictures", true);
    const size = () =>
      driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        const box = [...document.querySelectorAll(".chart-page[data-drawn=true] g[data-box]")].find((g) => g.textContent.startsWith(arguments[0]));
        const href = box?.querySelector('image[href^="data:image/jpeg;base64,"]')?.getAttribute("href");
        if (!href) return done(null);
        const picture = new Image();
        picture.src = href;
        picture.decode().then(() => done(picture.naturalWidth + " x " + picture.naturalHeight), () => done(null));`, MARKED);
    await until(async () => (await size()) === "100 x 50", "William's portrait cropped and turned");
    await screenshot(driver, "chart_portrait_edited");
  });

  test("the horizontal hourglass shows William's brother, curved connectors and packed columns", async () => {
    const { driver } = app;
    await openChart(driver, "Horizontal Hourglass Chart");
    await setField(driver, "Primary person", ids.william);
    // One page, so that every box is in view.
    await setField(driver, "Layout", "fit");
    const drawn = (script, what) => until(() => driver.executeScript(`const page = document.querySelector(".chart-page[data-drawn=true] svg"); return Boolean(page) && (${script});`), what);
    await drawn(`[...page.querySelectorAll("text")].some((t) => t.textContent.startsWith("Henry Charles Albert"))`, "William's brother");
    await setField(driver, "Align nodes", "bezier");
    await drawn(`[...page.querySelectorAll("path")].some((p) => /^M[\\d. -]+C/.test(p.getAttribute("d")))`, "the curved connectors");
    await setField(driver, "Overlap", "columns");
    await settled(driver, "^Pages: 1 · Paper size: 8\\.5 x 11\\.0");
    await screenshot(driver, "chart_horizontal_hourglass_overlap");
  });

  test("every other chart kind is drawn for William", async () => {
    const { driver } = app;
    for (const [label, shot] of [
      ["Hourglass Chart", "chart_hourglass"],
      ["Horizontal Hourglass Chart", "chart_horizontal_hourglass"],
      ["Bow Tie Chart", "chart_bowtie"],
      ["Family Tree Chart", "chart_family_tree"],
      ["Extended Family Chart", "chart_extended_family"],
    ]) {
      await openChart(driver, label);
      await setField(driver, "Primary person", ids.william);
      await until(
        () => driver.executeScript(`return [...document.querySelectorAll(".chart-page[data-drawn=true] text")].some((t) => t.textContent === arguments[0])`, `${label} for ${MARKED} Windsor`),
        `the ${label} drawn`,
      );
      await settled(driver, "^Pages: \\d+ · Paper size: ");
      await screenshot(driver, shot);
    }
  });

  test("the chart and its settings are saved in the tree", async () => {
    const { driver } = app;
    await openChart(driver, "Vertical Pedigree Chart");
    await setField(driver, "Primary person", ids.william);
    await setField(driver, "Generations", 12);
    await setField(driver, "Layout", "book");
    await settled(driver, "· Book: 4 generations per page");
    await click(driver, "Save Chart");
    await says(driver, `Saved “Vertical Pedigree Chart for ${MARKED} Windsor” in this tree.`);
    await setField(driver, "Generations per page", 5);
    await click(driver, "Save Settings");
    await says(driver, "Saved these settings for new Vertical Pedigree Charts in this tree.");
    await click(driver, "Use Default Settings");
    await settled(driver, "· Chart size: ");
    await click(driver, "Use Saved Settings");
    await says(driver, "Applied the saved settings.");
    await settled(driver, "· Book: 5 generations per page");
    const saved = JSON.parse(await invokeValue(driver, "ui_setting_get", { name: "publish.saved_charts" }));
    assert.equal(saved.length, 1);
    assert.equal(saved[0].kind, "verticalPedigree");
    assert.equal(saved[0].rootId, ids.william);
    await pressButton(driver, ".subnav button", "Collection");
    await pressButton(driver, ".publish-categories button", "Saved Charts");
    await until(() => driver.executeScript(`return [...document.querySelectorAll(".publish-kinds strong")].some((s) => s.textContent.startsWith("Vertical Pedigree Chart for"))`), "the saved chart listed");
  });

  test("a chart too large for 150 dpi is saved as a PNG at the pixel limit, drawn band by band", async () => {
    const { driver } = app;
    await openChart(driver, "Family Tree Chart");
    await setField(driver, "Primary person", ids.william);
    await setField(driver, "Generations", 6);
    await setField(driver, "Scale (%)", 400);
    const line = await settled(driver, "· Chart size: [\\d.]+ x [\\d.]+$");
    const [wide, high] = /Chart size: ([\d.]+) x ([\d.]+)$/.exec(line).slice(1).map(Number);
    assert.ok(wide * 150 > 16384 && high * 150 > 16384, line);
    const png = path.join(home, "large.png");
    await click(driver, "Export PNG…");
    await answerFileDialog(app, png);
    // Some 360 MB of pixels drawn and compressed in the page: longer than a test's usual wait.
    const deadline = Date.now() + 5 * 60 * 1000;
    while (!(await driver.executeScript(`return /PNG saved to|Could not save the image|cannot draw|too large/.test(document.querySelector(".chart-pages-pane")?.textContent ?? "")`))) {
      assert.ok(Date.now() < deadline, "no answer to Export PNG… in five minutes");
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    await says(driver, `PNG saved to ${png}`);
    const read = await pngRows(png);
    const pixels = read.width * read.height;
    assert.ok(read.width <= 16384 && read.height <= 16384 && pixels <= 120_000_000 && pixels > 119_000_000, JSON.stringify(read));
    // The poster is its pages side by side: about as long as the chart on both sides.
    assert.ok(read.width > 8000 && read.height > 4000, `${read.width} x ${read.height} for ${line}`);
    assert.deepEqual([read.colourType, read.length, read.inkTop, read.inkBottom], [2, read.height * (1 + 3 * read.width), true, true]);
  });
}
