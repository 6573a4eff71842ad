// The Media workspace by keys, on a tree made from royal92: three pictures, a PDF and a text file
// added and linked, a picture turned and cropped, a category filter, the previews, a moved file
// relinked from its new folder, the slideshow, and a photograph's thumbnail drawn from the
// smaller copy that the back end makes of it.
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, mkdtempSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, test } from "node:test";
import { Key } from "selenium-webdriver";
import { haveRoyal92, royal92, useRoyalApp } from "../records_support.mjs";
import { answerFileDialog, invokeValue, pressOnDisplay, screenshot, showWorkspace, until } from "../support.mjs";

const torture = path.join(path.dirname(royal92), "..", "torture55");

// A one-page PDF with a line of text, its cross-reference table at the right offsets.
function onePagePdf() {
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    "<< /Length 44 >>\nstream\nBT /F1 18 Tf 40 100 Td (Dear mother) Tj ET\nendstream",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  ];
  let text = "%PDF-1.4\n";
  const offsets = objects.map((body, index) => {
    const at = text.length;
    text += `${index + 1} 0 obj\n${body}\nendobj\n`;
    return at;
  });
  const xref = text.length;
  text += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((at) => `${String(at).padStart(10, "0")} 00000 n \n`).join("")}`;
  text += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return text;
}

// The JPEG with an Exif orientation tag put first, as a camera writes it: 6 turns it a quarter
// to the right.
function withOrientation(jpeg, orientation) {
  const tiff = Buffer.from([0x4d, 0x4d, 0, 0x2a, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0, 0, 0, 0, 0]);
  const exif = Buffer.concat([Buffer.from("Exif\0\0", "latin1"), tiff]);
  const length = Buffer.from([0xff, 0xe1, (exif.length + 2) >> 8, (exif.length + 2) & 0xff]);
  return Buffer.concat([jpeg.subarray(0, 2), length, exif, jpeg.subarray(2)]);
}

if (!haveRoyal92) {
  test("the media workspace", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const { app, run, keys, chord, textOf, focus, showPerson } = useRoyalApp("media");
  const scratch = mkdtempSync(path.join(tmpdir(), "kivora-media-files-"));
  after(() => rmSync(scratch, { recursive: true, force: true }));
  const moved = path.join(scratch, "moved");
  mkdirSync(moved);
  const files = {
    jpg: path.join(scratch, "ImgFile.JPG"),
    png: path.join(scratch, "ImgFile.PNG"),
    gif: path.join(scratch, "ImgFile.GIF"),
    pdf: path.join(scratch, "letter.pdf"),
    txt: path.join(scratch, "notes.txt"),
  };
  for (const name of ["ImgFile.JPG", "ImgFile.PNG", "ImgFile.GIF"]) copyFileSync(path.join(torture, name), path.join(scratch, name));
  writeFileSync(files.pdf, onePagePdf());
  writeFileSync(files.txt, "Notes from the archive\nsecond line\n");

  const media = () => invokeValue(app.driver, "list_media", {});
  const itemBy = async (caption) => (await media()).find((item) => item.caption === caption);
  const cellNames = () => run("return [...document.querySelectorAll('.media-cell-name')].map((name) => name.textContent)");
  const inDialog = (text) => run("return document.querySelector('dialog[open] h2, dialog[open] .dialog-title')?.textContent ?? null").then((title) => title === text);
  // Focuses the field under the label `label`, within `scope`.
  const focusField = (label, scope = "") =>
    until(
      () =>
        run(
          `const field = [...document.querySelectorAll(arguments[0])].find((one) => one.querySelector('.field-label')?.textContent === arguments[1])?.querySelector('input, select, textarea');
           field?.focus();
           return field !== undefined && document.activeElement === field;`,
          `${scope} label.field`.trim(),
          label,
        ),
      `the field ${label}`,
    );
  // Chooses an option of the select under `label` as a pick from its list does.
  const choose = (label, value) =>
    run(
      `const field = [...document.querySelectorAll('label.field')].find((one) => one.querySelector('.field-label')?.textContent === arguments[0]).querySelector('select');
       field.focus(); field.value = arguments[1]; field.dispatchEvent(new Event('change', { bubbles: true }));`,
      label,
      value,
    );
  const pressOn = async (selector, text) => {
    await focus(selector, text);
    await keys(Key.ENTER);
  };
  const openItem = async (caption) => {
    const item = await itemBy(caption);
    await focus(`[data-media-id='${item.id}']`);
    await keys(Key.ENTER, Key.ENTER);
    await until(async () => (await textOf(".media-detail h2")) === caption, `the detail of ${caption}`);
    return item;
  };
  const backToCollection = () => pressOn(".media-toolbar button", "‹ Back to the collection");

  async function add(file, caption, { browse = false, unlinked = false } = {}) {
    await pressOn(".media-toolbar button", "Add media");
    await until(() => inDialog("Add media"), "the add dialog");
    if (browse) {
      await pressOn("dialog[open] button[aria-label='Browse for Source file path']");
      await answerFileDialog(app, file);
    } else {
      await until(() => run("return document.activeElement?.closest('.path-field') !== null"), "the path field focused");
      await keys(file);
    }
    await until(() => run("return document.querySelector('dialog[open] .path-field input')?.value === arguments[0]", file), "the path in the field");
    await focusField("Caption", "dialog[open]");
    await keys(caption);
    if (unlinked) await choose("Evidence supports", "");
    await pressOn("dialog[open] button", "Copy and add file");
    await until(async () => !(await run("return document.querySelector('dialog[open]') !== null")), "the add dialog closed");
  }

  test("Add media links files to a person and their thumbnails show", async () => {
    await showPerson();
    await showWorkspace(app, "media", "ctrl+4");
    await until(async () => (await textOf(".media-workspace .empty-state h4")) === "No media yet.", "an empty collection");
    await add(files.jpg, "Portrait JPG", { browse: true });
    await add(files.png, "Portrait PNG");
    await add(files.gif, "Portrait GIF");
    await add(files.pdf, "Letter");
    await add(files.txt, "Notes", { unlinked: true });
    await until(async () => (await cellNames()).length === 5, "five items");
    assert.deepEqual((await media()).map((item) => [item.caption, item.uses]), [
      ["Letter", 1],
      ["Notes", 0],
      ["Portrait GIF", 1],
      ["Portrait JPG", 1],
      ["Portrait PNG", 1],
    ]);
    await until(() => run("return [...document.querySelectorAll('.media-thumb img:not([hidden])')].filter((image) => image.complete && image.naturalWidth === 100).length === 3"), "three thumbnails");
    await screenshot(app.driver, "media_collection_modern");
  });

  test("arrow keys move the selection between the cells", async () => {
    const focused = () => run("const cell = document.activeElement?.closest('.media-cell'); return cell?.getAttribute('aria-selected') === 'true' ? cell.querySelector('.media-cell-name').textContent : null");
    await focus(`[data-media-id='${(await itemBy("Letter")).id}']`);
    for (const [key, caption] of [
      [Key.HOME, "Letter"],
      [Key.ARROW_RIGHT, "Notes"],
      [Key.END, "Portrait PNG"],
      [Key.ARROW_LEFT, "Portrait JPG"],
    ]) {
      await keys(key);
      await until(async () => (await focused()) === caption, `${caption} selected and focused`);
    }
  });

  test("a picture turned right and cropped is saved and drawn anew", async () => {
    const item = await openItem("Portrait JPG");
    await pressOn(".media-image-tools button", "Rotate right");
    await pressOn(".media-image-tools button", "Crop");
    await until(() => run("return document.activeElement === document.querySelectorAll('.media-crop-fields input')[0]"), "the left crop focused");
    await chord(Key.CONTROL, "a");
    await keys("10");
    await until(async () => (await textOf(".media-unsaved span")) === "Unsaved image edits", "the unsaved edits");
    await pressOn(".media-unsaved button", "Save");
    await until(async () => {
      const saved = (await invokeValue(app.driver, "media_presentations", {})).find((entry) => entry.id === item.id);
      return saved?.edits.rotation === 90 && Math.abs(saved.edits.left - 0.1) < 1e-9;
    }, "the edits saved");
    await backToCollection();
    // 90 of the 100 columns kept, then turned: 100 wide and 90 high.
    await until(
      () => run("const image = document.querySelector(`[data-media-id='${arguments[0]}'] img:not([hidden])`); return image?.complete && image.naturalWidth === 100 && image.naturalHeight === 90", item.id),
      "the new thumbnail",
    );
  });

  test("100 in a crop field shows the message and disables saving", async () => {
    await openItem("Portrait PNG");
    await pressOn(".media-image-tools button", "Crop");
    await until(() => run("return document.activeElement === document.querySelectorAll('.media-crop-fields input')[0]"), "the left crop focused");
    await chord(Key.CONTROL, "a");
    await keys("100");
    await until(
      async () => (await textOf(".media-crop-fields [role=alert]")) === "Each crop must be 0–99%, and opposite edges together must leave part of the picture.",
      "the validity message",
    );
    assert.equal(await run("return document.querySelector('.media-unsaved button').disabled"), true);
    await backToCollection();
  });

  test("a category filters the collection, and Unlinked lists only those", async () => {
    await openItem("Letter");
    await pressOn(".media-facts button", "Edit");
    await focusField("Categories, one per line");
    await keys("Letters");
    await pressOn(".media-categories button", "Save categories");
    await until(async () => (await invokeValue(app.driver, "media_presentations", {})).some((entry) => entry.categories.includes("Letters")), "the category saved");
    await backToCollection();
    await until(() => run("return [...document.querySelectorAll('label.field option')].some((option) => option.value === 'Letters')"), "the category offered");
    await choose("Category", "Letters");
    await until(async () => JSON.stringify(await cellNames()) === '["Letter"]', "only the letter");
    assert.equal(await textOf(".media-count"), "1 item of 5");
    await choose("Category", "");
    await choose("Type", "Unlinked");
    await until(async () => JSON.stringify(await cellNames()) === '["Notes"]', "only the unlinked notes");
    await choose("Type", "All");
    await until(async () => (await cellNames()).length === 5, "all five again");
  });

  test("the PDF shows its pages and the text file its text", async () => {
    await openItem("Letter");
    await until(() => run("const canvas = document.querySelector('.media-document canvas'); return canvas !== null && canvas.width > 0"), "the PDF's page drawn");
    await backToCollection();
    await openItem("Notes");
    await until(async () => (await textOf(".media-document pre")) === "Notes from the archive\nsecond line\n", "the text shown");
    await backToCollection();
  });

  test("a moved file is missing and relinked from its new folder as verified", async () => {
    const item = await itemBy("Portrait PNG");
    const tree = path.join(app.home, "Royal.kvr");
    renameSync(path.join(path.dirname(tree), item.file_name), path.join(moved, path.basename(item.file_name)));
    await showWorkspace(app, "people", "ctrl+2");
    await showWorkspace(app, "media", "ctrl+4");
    await until(async () => (await textOf(".media-missing-banner span"))?.startsWith("1 file is missing."), "the missing file counted");
    await pressOn(".media-toolbar button", "Find missing media…");
    await until(() => inDialog("Find missing media"), "the relink dialog");
    await until(() => run("return document.activeElement?.closest('.media-missing-folder') !== null"), "the folder field focused");
    await keys(moved, Key.ENTER);
    await until(async () => (await textOf(".media-missing-table small")) === "Same contents as the original (SHA-256 checked).", "the verified match");
    assert.equal(await run("return document.querySelector('.media-missing-table input[type=checkbox]').checked"), false);
    await focus(".media-missing-table input[type=checkbox]");
    await keys(Key.SPACE);
    await pressOn("dialog[open] button", "Copy and relink accepted files");
    await until(async () => !(await run("return document.querySelector('dialog[open]') !== null")), "the dialog closed");
    await until(async () => (await media()).every((one) => one.exists), "every file found");
    await until(async () => (await textOf(".media-missing-banner")) === null, "no file missing");
  });

  test("the slideshow runs by arrows and space", async () => {
    await pressOn(".media-toolbar button", "Slideshow");
    await until(() => inDialog("Slideshow"), "the slideshow");
    const line = () => textOf(".media-slide-line");
    await until(async () => / · \d \/ 3$/.test((await line()) ?? ""), "a slide of three");
    // Paused first, so that the clock moves nothing while the keys are checked.
    await keys(Key.SPACE);
    await until(() => run("return [...document.querySelectorAll('.media-slide-controls button')].some((button) => button.textContent === 'Play')"), "paused");
    const first = Number(/(\d) \/ 3$/.exec(await line())[1]);
    await keys(Key.ARROW_RIGHT);
    await until(async () => (await line()).endsWith(`${(first % 3) + 1} / 3`), "the next slide");
    await keys(Key.ARROW_LEFT);
    await until(async () => (await line()).endsWith(`${first} / 3`), "the slide before");
    await keys(Key.SPACE);
    await until(() => run("return [...document.querySelectorAll('.media-slide-controls button')].some((button) => button.textContent === 'Pause')"), "playing again");
    await screenshot(app.driver, "media_slideshow_modern");
    await keys(Key.ESCAPE);
    await until(async () => !(await run("return document.querySelector('dialog[open]') !== null")), "the slideshow closed");
  });

  test("the classic look", async () => {
    await run("localStorage.setItem('kivora-preferences', JSON.stringify({ 'general.interface': 'classic' }))");
    await app.driver.navigate().refresh();
    await until(() => run("return document.documentElement.dataset.interface === 'classic'"), "the classic look");
    // The classic content area names its workspace only in its label.
    await until(async () => {
      if (await run("return document.querySelector('.content')?.getAttribute('aria-label') === 'media workspace'")) return true;
      pressOnDisplay(app, "ctrl+4");
      return false;
    }, "the media workspace");
    await until(async () => (await cellNames()).length === 5, "the collection in the classic look");
    await until(async () => (await textOf(".media-cell-status")) !== null, "the card lines");
    await screenshot(app.driver, "media_collection_classic");
  });

  test("a photograph's thumbnail, made from a smaller copy, is the picture its file shows", async () => {
    // Quarters of four colours and a disc, so that a wrong turn or cut shows and the scaling's
    // own blur does not.
    const drawn = await run(`
      const canvas = Object.assign(document.createElement("canvas"), { width: 1600, height: 1200 });
      const context = canvas.getContext("2d");
      ["#c33", "#3a5", "#247", "#fe8"].forEach((colour, quarter) => {
        context.fillStyle = colour;
        context.fillRect((quarter % 2) * 800, Math.floor(quarter / 2) * 600, 800, 600);
      });
      context.fillStyle = "#fff";
      context.beginPath();
      context.arc(400, 300, 200, 0, 2 * Math.PI);
      context.fill();
      return canvas.toDataURL("image/jpeg", 0.9).split(",")[1];`);
    const photo = path.join(scratch, "photo.jpg");
    writeFileSync(photo, withOrientation(Buffer.from(drawn, "base64"), 6));
    const item = await invokeValue(app.driver, "media_add", { sourcePath: photo, caption: "Photograph" });
    const edits = { rotation: 0, left: 0.1, top: 0, right: 0, bottom: 0 };
    await invokeValue(app.driver, "media_save_presentation", { input: { id: item.id, categories: [], edits } });
    // Turned upright 1200 × 1600, 90 % of its width kept: 270 × 400.
    await until(
      () => run("const image = document.querySelector(`[data-media-id='${arguments[0]}'] img:not([hidden])`); return image?.complete && image.naturalWidth === 270 && image.naturalHeight === 400", item.id),
      "the photograph's thumbnail",
    );
    await screenshot(app.driver, "media_photograph_classic");
    const compared = await app.driver.executeAsyncScript(
      `const [id, done] = [arguments[0], arguments[arguments.length - 1]];
       const picture = async (bytes) => {
         const image = new Image();
         image.src = URL.createObjectURL(new Blob([bytes], { type: "image/jpeg" }));
         await image.decode();
         return image;
       };
       const pixels = (image, cut) => {
         const canvas = document.createElement("canvas");
         canvas.width = 270;
         canvas.height = 400;
         const context = canvas.getContext("2d");
         context.drawImage(image, ...cut(image), 0, 0, 270, 400);
         return context.getImageData(0, 0, 270, 400).data;
       };
       (async () => {
         const bytes = await window.__KIVORA__.invoke("media_file", { id });
         const whole = await picture(bytes);
         // Cut from the upright picture: a part of an image element is cut before its
         // orientation tag turns it, a bitmap's after.
         const upright = await createImageBitmap(new Blob([bytes], { type: "image/jpeg" }));
         const copy = await picture(await window.__KIVORA__.invoke("media_thumbnail", { id, size: 400, keptWidth: 0.9, keptHeight: 1 }));
         const shown = document.querySelector(\`[data-media-id='\${id}'] img:not([hidden])\`);
         const expected = pixels(upright, (image) => [image.width * 0.1, 0, image.width * 0.9, image.height]);
         const actual = pixels(shown, (image) => [0, 0, image.naturalWidth, image.naturalHeight]);
         let difference = 0;
         for (let at = 0; at < expected.length; at += 1) difference += Math.abs(expected[at] - actual[at]);
         done({ whole: [whole.naturalWidth, whole.naturalHeight], copy: [copy.naturalWidth, copy.naturalHeight], difference: difference / expected.length });
       })().catch((failure) => done({ failure: String(failure) }));`,
      item.id,
    );
    // 3/8 of each side still leaves 400 px across the kept part, whichever way it is turned.
    assert.deepEqual([compared.whole, compared.copy], [
      [1200, 1600],
      [450, 600],
    ]);
    assert.ok(compared.difference < 3, `the thumbnail differs from the file's picture by ${compared.difference} a channel`);
  });
}
