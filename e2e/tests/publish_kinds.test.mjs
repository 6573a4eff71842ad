// More reports on royal92, as PDFs read back with poppler: kinship terms with their civil and
// canon degrees, a descendants narrative in NGS Quarterly numbers with endnotes, the data checks,
// and a photo album whose pictures are drawn, one of them missing from the disk.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, renameSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { darkIn, greyPage, openReport, pagesShown, personId, royal92, run, savePdf, setField, testdata, wordBoxes } from "../publish_support.mjs";
import { importedTree, invokeValue, screenshot, treeShown, useAppOn } from "../support.mjs";

const pictures = ["ImgFile.JPG", "ImgFile.PNG", "ImgFile.GIF"].map((name) => path.join(testdata, "gedcom", "torture55", name));
const UNAVAILABLE = "Image unavailable (missing file or unsupported format)";

const pages = (file) => Number(/Pages:\s+(\d+)/.exec(run("pdfinfo", [file]))[1]);
// The text of a PDF with each run of white space as one space.
const flatText = (file) => run("pdftotext", [file, "-"]).replace(/\s+/g, " ");

if (!existsSync(royal92) || pictures.some((file) => !existsSync(file))) {
  test("more reports of royal92", { skip: `no test data at ${testdata}` }, () => {});
} else {
  const home = mkdtempSync(path.join(tmpdir(), "kivora-publish-kinds-"));
  const tree = path.join(home, "Royal.kvr");
  const app = useAppOn(
    home,
    () =>
      importedTree({
        home,
        tree,
        gedcom: royal92,
        // William gets the three pictures, and the GIF's copy is then moved away; Elizabeth's and
        // Charles's births cite one source.
        more: async (driver) => {
          const william = await personId(driver, "William Arthur", "William Arthur");
          for (const file of pictures) {
            const added = await invokeValue(driver, "media_add", { sourcePath: file, target: { kind: "person", id: william }, caption: path.basename(file) });
            // The tree keeps its copy under its own folder.
            if (file.endsWith(".GIF")) renameSync(path.join(path.dirname(tree), added.file_name), path.join(home, "moved-away.gif"));
          }
          const source = await invokeValue(driver, "create_master_source", { input: { title: "Court Circular" } });
          const sourceId = typeof source === "number" ? source : source.id;
          for (const [query, given] of [["Elizabeth_II", "Elizabeth_II"], ["Charles Philip Arthur", "Charles Philip Arthur"]]) {
            const person = await invokeValue(driver, "get_person", { id: await personId(driver, query, given) });
            const birth = person.facts.find((fact) => fact.tag === "BIRT");
            await invokeValue(driver, "create_citation", { input: { master_source_id: sourceId, page_number: "p. 1", target: { kind: "fact", id: birth.id } } });
          }
        },
      }),
    { ready: (app) => treeShown(app, "Royal") },
  );

  test("a Kinship Report with civil and canon degrees", async () => {
    const { driver } = app;
    await openReport(app, "Relationship Reports", "Kinship Report");
    await setField(driver, "Primary person", await personId(driver, "William Arthur", "William Arthur"));
    await setField(driver, "Show Civil and Canon", true);
    await pagesShown(driver);
    const file = path.join(home, "kinship.pdf");
    await savePdf(app, file);
    assert.ok(pages(file) >= 1);
    const text = run("pdftotext", ["-layout", file, "-"]);
    for (const label of ["Relationship:", "Civil:", "Canon:"]) assert.ok(text.includes(label), `no ${label}`);
    // A row's first line: the start of the name (long names wrap), the term and the degrees.
    const row = (name) => text.split("\n").find((line) => line.startsWith(`${name} `))?.trim().split(/\s{2,}/).slice(-3);
    assert.deepEqual(row("William Arthur Philip"), ["Self", "0", "0"]);
    assert.deepEqual(row("Henry Charles Albert"), ["Brother", "2", "1"]);
    assert.deepEqual(row("Elizabeth_II"), ["Paternal grandmother", "2", "2"]);
    assert.deepEqual(row("Peter Mark Andrew"), ["Paternal 1st cousin", "4", "2"]);
  });

  test("a Descendant Report in sentences, NGS Quarterly numbers and endnotes", async () => {
    const { driver } = app;
    await openReport(app, "Genealogy Reports", "Descendant Report");
    await setField(driver, "Primary person", await personId(driver, "Elizabeth_II", "Elizabeth_II"));
    await setField(driver, "Generations", 3);
    await setField(driver, "Format", "narrative");
    await setField(driver, "Narrative numbering", "ngs");
    await pagesShown(driver);
    await screenshot(driver, "publish_descendants_narrative");
    const file = path.join(home, "descendants.pdf");
    await savePdf(app, file);
    assert.ok(pages(file) >= 1);
    const text = flatText(file);
    for (const expected of [
      "Generation 1",
      "1. Elizabeth_II Alexandra Mary Windsor was born on 21 Apr 1926 in 17 Bruton St.,London,W1,England. [1]",
      "Children of Elizabeth_II Alexandra Mary Windsor and Philip Mountbatten:",
      "+ 2 i. Charles Philip Arthur Windsor",
      "Generation 2",
      "2. Charles Philip Arthur Windsor was born on 14 Nov 1948 in Buckingham,Palace,London,England. [1] He was christened on 15 Dec 1948",
      "+ 4 iii. Andrew Albert Christian Windsor",
      "5 iv. Edward Anthony Richard Windsor",
      "Endnotes",
      "1. Court Circular, p. 1",
    ]) {
      assert.ok(text.includes(expected), `no “${expected}” in ${text.slice(0, 1500)}`);
    }
    assert.ok(!/\b\d+\. [^.]*\[2\]/.test(text), "one source was given two endnote numbers");
  });

  test("a Data Errors Report", async () => {
    const { driver } = app;
    await openReport(app, "Person Reports", "Data Errors Report");
    await pagesShown(driver);
    const file = path.join(home, "errors.pdf");
    await savePdf(app, file);
    assert.ok(pages(file) > 1);
    const text = flatText(file);
    for (const expected of ["Name Birth Date Potential Error", "The birth date is missing.", "The marriage date is missing."]) {
      assert.ok(text.includes(expected), `no “${expected}”`);
    }
  });

  test("a Photo Album draws its pictures and names the missing one", async () => {
    const { driver } = app;
    await openReport(app, "Media Reports", "Photo Album");
    await setField(driver, "Primary person", await personId(driver, "William Arthur", "William Arthur"));
    await pagesShown(driver);
    await screenshot(driver, "publish_photo_album");
    const file = path.join(home, "album.pdf");
    await savePdf(app, file);
    const text = flatText(file);
    assert.equal(text.split(UNAVAILABLE).length - 1, 1, text);
    // Each picture lies between its heading and its "File:" line: a tall box with ink for the
    // two on disk, one line for the missing one.
    const found = {};
    for (let page = 1; page <= pages(file); page += 1) {
      const words = wordBoxes(file, page);
      const grey = greyPage(file, page);
      for (const heading of words.filter((word) => /^ImgFile\.(JPG|PNG|GIF)$/i.test(word.text))) {
        const below = words.find((label) => label.text === "File:" && label.box[1] > heading.box[3]);
        if (!below) continue;
        const box = [heading.box[0], heading.box[3] + 2, grey.width - heading.box[0], below.box[1] - 2];
        found[heading.text.toUpperCase()] = { tall: box[3] - box[1] > 100, inked: darkIn(grey, box, 250) > 500 };
      }
    }
    assert.deepEqual(found, { "IMGFILE.JPG": { tall: true, inked: true }, "IMGFILE.PNG": { tall: true, inked: true }, "IMGFILE.GIF": { tall: false, inked: true } });
  });
}
