// Reports from the Publish workspace on royal92, as a user makes them: the Ahnentafel Report as
// a PDF read back with poppler (pages, text in order, ink where the names are), the Marriage
// Report as CSV read back by Python's csv module, a saved report reopened, text of four scripts
// in both report fonts, and a 16 MiB file through the bridge byte for byte.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { spawnSync } from "node:child_process";
import { test } from "node:test";
import { answerFileDialog, importedTree, invokeFromPage, invokeValue, pressButton, screenshot, showWorkspace, treeShown, until, useAppOn } from "../support.mjs";

const projectRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const testdata = process.env.KIVORA_TESTDATA || path.join(projectRoot, "../shared/testdata");
const royal92 = path.join(testdata, "gedcom", "misc", "royal92.ged");
const SCRIPTS = "Łódź Пётр Nguyễn Ὅμηρος";

const run = (command, args) => {
  const result = spawnSync(command, args, { encoding: "utf8" });
  if (result.status !== 0) throw new Error(`${command} ${args.join(" ")}: ${result.stderr}`);
  return result.stdout;
};

// The ids of people by their preferred given name and surname.
async function personId(driver, query, given) {
  const found = await invokeValue(driver, "list_persons", { query, limit: 20, offset: 0 });
  const person = found.find((entry) => entry.display_name.startsWith(given));
  assert.ok(person, `no ${given} among ${JSON.stringify(found)}`);
  return person.id;
}

async function changePerson(driver, id, change) {
  const person = await invokeValue(driver, "get_person", { id });
  const input = { names: person.names, sex: person.sex, private: person.private };
  change(input);
  await invokeValue(driver, "save_person", { id, input });
}

if (!existsSync(royal92)) {
  test("reports of royal92", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const home = mkdtempSync(path.join(tmpdir(), "kivora-publish-"));
  const tree = path.join(home, "Royal.kvr");
  const ids = {};
  const app = useAppOn(
    home,
    () =>
      importedTree({
        home,
        tree,
        gedcom: royal92,
        // Charles is renamed "=1+1" and Diana marked private.
        more: async (driver) => {
          const charles = await personId(driver, "Charles Philip Arthur", "Charles Philip Arthur");
          await changePerson(driver, charles, (input) => {
            input.names = input.names.map((name) => (name.preferred || input.names.length === 1 ? { ...name, given: "=1+1" } : name));
          });
          const diana = await personId(driver, "Diana Frances", "Diana Frances");
          await changePerson(driver, diana, (input) => (input.private = true));
        },
      }),
    { ready: (app) => treeShown(app, "Royal") },
  );

  const click = (driver, text, within = "body") =>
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
  // Types into a field of the report view as the user would, found by its label.
  const setField = (driver, label, value) =>
    until(
      () =>
        driver.executeScript(
          `const field = [...document.querySelectorAll(".report-options label, .report-options select")].map((element) =>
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
        ),
      `the field ${label}`,
    );
  // What the report view says, for a failure's message.
  const viewSays = (driver) => driver.executeScript(`return [...document.querySelectorAll(".report-pages-pane [role=alert], .report-pages-pane [role=status]")].map((e) => e.textContent)`);
  const statusShows = async (driver, text) => {
    try {
      return await until(() => driver.executeScript(`return document.querySelector(".report-pages-pane")?.textContent.includes(arguments[0])`, text), `the message ${text}`);
    } catch (failure) {
      throw new Error(`${failure.message}; the view says ${JSON.stringify(await viewSays(driver))}`);
    }
  };
  const pagesShown = (driver) =>
    until(
      () => driver.executeScript(`const pages = document.querySelector(".report-pages")?.textContent ?? ""; return /^\\d+ pages?$/.test(pages) && pages;`),
      "the page count",
    );

  // `shown`: the Publish workspace is already shown (the classic look's content names no workspace).
  async function openReport(driver, category, label, shown = false) {
    if (!shown) await showWorkspace(app, "publish", "ctrl+6");
    await pressButton(driver, ".subnav button", "Collection");
    await pressButton(driver, ".publish-categories button", category);
    await pressButton(driver, ".publish-kinds button", label);
    await until(() => driver.executeScript(`return document.querySelector(".publish-entry h3")?.textContent === arguments[0]`, label), `${label} chosen`);
    await pressButton(driver, ".publish-entry button", "Create Report");
    await until(() => driver.executeScript(`return Boolean(document.querySelector(".report-options"))`), "the report view");
  }

  async function savePdf(driver, file) {
    await click(driver, "Save PDF…", ".report-options");
    await answerFileDialog(app, file);
    await statusShows(driver, `PDF saved to ${file}`);
  }

  // How dark the first page is inside each word's box, from pdftotext's boxes and a grey bitmap.
  function inkAt(pdf, words) {
    const html = run("pdftotext", ["-bbox", "-f", "1", "-l", "1", pdf, "-"]);
    const boxes = [...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)].map((m) => ({
      box: m.slice(1, 5).map(Number),
      text: m[5].replace(/&amp;/g, "&"),
    }));
    const base = path.join(path.dirname(pdf), `${path.basename(pdf, ".pdf")}-ink`);
    run("pdftoppm", ["-gray", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf, base]);
    const pgm = readFileSync(`${base}.pgm`);
    const header = pgm.toString("latin1", 0, 40).match(/^P5\s+(\d+)\s+(\d+)\s+255\s/);
    const [width] = [Number(header[1])];
    const offset = header[0].length;
    return words.map((word) => {
      const found = boxes.find((entry) => entry.text === word);
      if (!found) return [word, null];
      const [x0, y0, x1, y1] = found.box.map(Math.round);
      let dark = 0;
      for (let y = y0; y < y1; y += 1) for (let x = x0; x < x1; x += 1) if (pgm[offset + y * width + x] < 128) dark += 1;
      return [word, dark > 0];
    });
  }

  test("a 5-generation Ahnentafel Report as PDF: letter pages, names in number order, inked", async () => {
    const { driver } = app;
    await openReport(driver, "Genealogy Reports", "Ahnentafel Report");
    const william = await personId(driver, "William Arthur", "William Arthur");
    ids.william = william;
    await setField(driver, "Primary person", william);
    await setField(driver, "Generations", 5);
    await pagesShown(driver);
    await screenshot(driver, "publish_ahnentafel_modern");
    const file = path.join(home, "ahnentafel.pdf");
    await savePdf(driver, file);
    const info = run("pdfinfo", [file]);
    const pages = Number(/Pages:\s+(\d+)/.exec(info)[1]);
    assert.match(info, /Page size:\s+612 x 792 pts/);
    assert.match(info, /Creator:\s+Kivora/);
    const text = run("pdftotext", ["-layout", file, "-"]);
    assert.ok(text.includes(`Page 1 of ${pages}`), text.slice(0, 400));
    const numbered = [...text.matchAll(/^\s*(\d+)\s{2,}(\S.*?)(?:\s{2,}|$)/gm)].map((match) => [Number(match[1]), match[2]]);
    assert.deepEqual(numbered.slice(0, 4), [
      [1, "William Arthur Philip Windsor"],
      [2, "=1+1 Windsor"],
      [4, "Philip Mountbatten"],
      [5, "Elizabeth_II Alexandra Mary Windsor"],
    ]);
    const numbers = numbered.map(([number]) => number);
    assert.deepEqual(numbers, [...numbers].sort((a, b) => a - b));
    assert.ok(numbers.every((number) => number < 32), `beyond five generations: ${numbers}`);
    // Diana is private: she and her line are left out, and never named.
    assert.ok(!text.includes("Diana"), "the private person is named");
    for (const [word, inked] of inkAt(file, ["William", "=1+1", "Philip"])) assert.equal(inked, true, `${word} has no ink`);
  });

  test("Private and Living as the options say", async () => {
    const { driver } = app;
    await setField(driver, "Report title", "Ancestors of William and Diana Frances Spencer");
    await setField(driver, "Privatize living people", true);
    await until(() => driver.executeScript(`return document.querySelector(".report-options .warning")?.textContent ?? false`), "the privacy warning").catch(async (failure) => {
      throw new Error(`${failure.message}; the view says ${JSON.stringify(await viewSays(driver))}`);
    });
    await pagesShown(driver);
    const file = path.join(home, "private.pdf");
    await savePdf(driver, file);
    const text = run("pdftotext", ["-layout", file, "-"]);
    assert.ok(text.includes("Ancestors of William and Private"), text.slice(0, 300));
    assert.match(text, /^\s*1\s+Living/m);
    assert.ok(!text.includes("William Arthur Philip Windsor"), "a living person is named");
  });

  test("a saved report reopens with its options", async () => {
    const { driver } = app;
    await until(() => driver.executeScript(`const f = document.querySelector('[aria-label="Saved report name"]'); if (!f) return false;
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(f, "Five generations"); f.dispatchEvent(new Event("input", { bubbles: true })); return true;`), "the name field");
    await click(driver, "Save Report", ".report-options");
    await statusShows(driver, "Saved “Five generations” in this tree.");
    await pressButton(driver, ".subnav button", "Collection");
    await pressButton(driver, ".publish-categories button", "Saved Reports");
    await pressButton(driver, ".publish-kinds button", "Five generations");
    await until(() => driver.executeScript(`return document.querySelector(".publish-entry h3")?.textContent === "Five generations"`), "the saved report chosen");
    await pressButton(driver, ".publish-entry button", "Create Report");
    const generations = await until(
      () => driver.executeScript(`const label = [...document.querySelectorAll(".report-options label")].find((l) => l.textContent.startsWith("Generations")); return label?.querySelector("input").value ?? false;`),
      "the generations field",
    );
    assert.equal(generations, "5");
    await until(() => driver.executeScript(`return document.querySelector(".report-options button")?.parentElement && [...document.querySelectorAll(".report-options button")].some((b) => b.textContent === "Update Saved Report")`), "Update Saved Report");
  });

  test("the Marriage Report's CSV reads back as shown, formula-like names guarded", async () => {
    const { driver } = app;
    await openReport(driver, "Relationship Reports", "Marriage Report");
    await pagesShown(driver);
    await click(driver, "Export CSV…", ".report-options");
    const file = path.join(home, "marriage.csv");
    await answerFileDialog(app, file);
    await statusShows(driver, `Exported to ${file}`);
    const rows = JSON.parse(run("/usr/bin/python3", ["-c", "import csv, json, sys; print(json.dumps(list(csv.reader(open(sys.argv[1], newline='')))))", file]));
    assert.deepEqual(rows[0], ["Husband", "Wife", "Marriage Date", "Relation"]);
    const charles = rows.find((row) => row[0] === "'=1+1 Windsor");
    assert.ok(charles, `no guarded row: ${JSON.stringify(rows.slice(0, 5))}`);
    // His wife is private: the couple is listed without her name.
    assert.equal(charles[1], "");
    assert.ok(rows.length > 100, `only ${rows.length} rows`);
  });

  for (const font of ["Roboto", "Noto Serif"]) {
    test(`four scripts exact and inked in ${font}`, async () => {
      const { driver } = app;
      await openReport(driver, "Person Reports", "Surname Report");
      await setField(driver, "Font", font === "Roboto" ? "sans" : "serif");
      await setField(driver, "Report title", SCRIPTS);
      await pagesShown(driver);
      const file = path.join(home, `scripts-${font.replace(" ", "")}.pdf`);
      await savePdf(driver, file);
      const text = run("pdftotext", [file, "-"]);
      assert.ok(text.includes(SCRIPTS), text.slice(0, 200));
      const fonts = run("pdffonts", [file]);
      assert.match(fonts, font === "Roboto" ? /Roboto/ : /NotoSerif/);
      for (const [word, inked] of inkAt(file, SCRIPTS.split(" "))) assert.equal(inked, true, `${word} has no ink in ${font}`);
    });
  }

  test("the classic look shows the same report", async () => {
    const { driver } = app;
    await driver.executeScript("localStorage.setItem('kivora-preferences', JSON.stringify({ ...JSON.parse(localStorage.getItem('kivora-preferences') || '{}'), 'general.interface': 'classic' }))");
    await driver.navigate().refresh();
    await until(() => driver.executeScript("return document.documentElement.dataset.interface === 'classic'"), "the classic look");
    // The page comes back on the workspace it showed.
    await until(() => driver.executeScript("return Boolean(document.querySelector('.publish-workspace'))"), "the Publish workspace");
    await openReport(driver, "Person Reports", "Surname Report", true);
    await pagesShown(driver);
    await screenshot(driver, "publish_surname_classic");
  });

  test("a 16 MiB PDF is written byte for byte", async () => {
    const { driver } = app;
    const file = path.join(home, "large.pdf");
    const size = 16 * 1024 * 1024;
    await driver.manage().setTimeouts({ script: 5 * 60 * 1000 });
    // Every byte value, in a sequence both sides make alike, between a PDF's first and last marks.
    const makeBytes = `(size) => {
      const bytes = new Uint8Array(size);
      let seed = 12345;
      for (let i = 0; i < size; i += 1) { seed = (Math.imul(seed, 1103515245) + 12345) >>> 0; bytes[i] = seed >>> 24; }
      const start = "%PDF-1.7\\n", end = "\\n%%EOF\\n";
      for (let i = 0; i < start.length; i += 1) bytes[i] = start.charCodeAt(i);
      for (let i = 0; i < end.length; i += 1) bytes[size - end.length + i] = end.charCodeAt(i);
      return bytes;
    }`;
    const reply = await driver.executeAsyncScript(
      `const [path, size, done] = arguments;
       const bytes = (${makeBytes})(size);
       window.__KIVORA__.invoke("report_export_pdf", { path, bytes, overwrite: false }).then(() => done("written"), (error) => done(String(error)));`,
      file,
      size,
    );
    assert.equal(reply, "written");
    const written = readFileSync(file);
    assert.equal(written.length, size);
    assert.ok(written.equals(Buffer.from((0, eval)(makeBytes)(size))), "the file differs from the bytes sent");
    assert.ok(await invokeFromPage(driver, "export_path_exists", { path: file }));
  });
}
