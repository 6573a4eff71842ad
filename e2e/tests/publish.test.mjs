// Reports from the Publish workspace on royal92, as a user makes them: the Ahnentafel Report as
// a PDF read back with poppler (pages, text in order, ink where the names are), the Marriage
// Report as CSV read back by Python's csv module, a saved report reopened, text of four scripts
// in both report fonts, and a 16 MiB file through the bridge byte for byte.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { click as clickIn, inkAt, openReport as openIn, pagesShown, personId, royal92, run, savePdf as saveIn, setField, statusShows, viewSays } from "../publish_support.mjs";
import { answerFileDialog, importedTree, invokeFromPage, invokeValue, pressButton, screenshot, treeShown, until, useAppOn } from "../support.mjs";

const SCRIPTS = "Łódź Пётр Nguyễn Ὅμηρος";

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

  const click = clickIn;
  const openReport = (driver, category, label, shown = false) => openIn(app, category, label, shown);
  const savePdf = (driver, file) => saveIn(app, file);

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
