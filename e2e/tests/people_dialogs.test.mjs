// The People workspace's dialogs by keys on a tree made from royal92: Customize View adds Burial
// to the person pane's facts; Find Individual by Burial with "Frogmore" locates a person buried
// there; a PNG becomes the person's portrait and a TIFF is refused before anything is stored.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { haveRoyal92, royal92, useRoyalApp } from "../records_support.mjs";
import { answerFileDialog, fromPalette, invokeValue, screenshot, until } from "../support.mjs";

if (!haveRoyal92) {
  test("the People dialogs", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const { app, picture, chosen, run, keys, textOf, focus, showPeople, showPerson } = useRoyalApp("people-dialogs");
  const dialogTitled = (title) => until(() => run("return [...document.querySelectorAll('dialog[open] .dialog-title')].some((heading) => heading.textContent === arguments[0])", title), `the ${title} dialog`);
  const noDialog = () => until(() => run("return document.querySelector('dialog[open]') === null"), "the dialog closed");
  const listOptions = (label) => run("const list = [...document.querySelectorAll('dialog[open] label')].find((each) => each.firstChild.textContent === arguments[0]); return [...list.querySelector('select').options].map((option) => option.textContent)", label);

  // Chooses in a list by typing the entry's name, as a reader would; a list that let too long
  // pass between two keys (a loaded machine) started its search afresh, so the name is typed
  // again once the list has forgotten the last search.
  async function chooseByTyping(selector, name, value) {
    const chosen = () => run("return document.querySelector(arguments[0]).value === arguments[1]", selector, value);
    await until(async () => {
      if (await chosen()) return true;
      await new Promise((resolve) => setTimeout(resolve, 1100));
      await focus(selector);
      await keys(name);
      return chosen();
    }, `${name} chosen`);
  }

  async function openCustomizeView() {
    await focus("button[aria-label=Options]");
    await keys(Key.ENTER);
    await focus("[role=menuitem]", "Customize View…");
    await keys(Key.ENTER);
    await dialogTitled("Customize View");
    await until(() => run("return [...document.querySelectorAll('dialog[open] .dialog-footer button')].some((button) => button.textContent === 'OK' && !button.disabled)"), "the setting read");
  }

  test("Customize View adds Burial to the person pane's facts", async () => {
    await showPerson();
    await openCustomizeView();
    await chooseByTyping("dialog[open] .customize-view-list select", "Burial", "BURI");
    await focus("button[aria-label='Add to the individual facts']");
    await keys(Key.ENTER);
    await until(async () => (await listOptions("Selected individual facts:")).includes("Burial"), "Burial among the selected facts");
    await screenshot(app.driver, "people_customize_view");
    await focus("dialog[open] .dialog-footer button", "OK");
    await keys(Key.ENTER);
    await noDialog();
    assert.deepEqual(JSON.parse(await invokeValue(app.driver, "ui_setting_get", { name: "info_pane" })), { individual: ["BIRT", "DEAT", "BURI"], shared: ["MARR"] });
    await openCustomizeView();
    assert.deepEqual(await listOptions("Selected individual facts:"), ["Birth", "Death", "Burial"]);
    await keys(Key.ESCAPE);
    await noDialog();
  });

  test("Find Individual by Burial with Frogmore locates a buried person", async () => {
    await showPeople();
    const candidates = await invokeValue(app.driver, "find_individual_candidates", { property: "BURI" });
    const buried = candidates.filter((candidate) => candidate.texts.some((text) => text.toLowerCase().includes("frogmore")));
    assert.ok(buried.length > 1, `people buried at Frogmore: ${buried.length}`);
    await fromPalette(app, "Find Individual…");
    await dialogTitled("Find Individual");
    await chooseByTyping("dialog[open] select", "Burial", "BURI");
    await focus("input[aria-label='Find text']");
    await keys("Frogmore", Key.ENTER);
    await until(async () => (await textOf("dialog[open] [role=status]")) === `Records Found: ${buried.length}`, `${buried.length} found`);
    const shown = await run("return [...document.querySelectorAll('dialog[open] tbody tr td:first-child')].map((cell) => cell.textContent)");
    assert.deepEqual([...shown].sort(), buried.map((person) => person.display_name).sort());
    await screenshot(app.driver, "people_find_individual");
    const first = await run("return document.querySelector('dialog[open] tbody tr[aria-selected=true] td').textContent");
    await keys(Key.ENTER);
    await noDialog();
    await until(() => run("return document.querySelector('.person-facts-list button')?.textContent === arguments[0]", `Name  ${first}`), `${first} located`);
  });

  test("a PNG portrait shows, a TIFF is refused before anything is stored", async () => {
    const scan = path.join(path.dirname(picture), "scan.tif");
    writeFileSync(scan, "II*\0");
    await showPerson();
    const addNewPicture = async (file) => {
      await focus(".portrait-menu > button");
      await keys(Key.ENTER);
      await focus("[role=menuitem]", "Add New Picture…");
      await keys(Key.ENTER);
      await answerFileDialog(app, file);
    };
    await addNewPicture(scan);
    await until(async () => (await textOf(".portrait-control [role=alert]"))?.includes("A portrait must be a picture (JPEG, PNG, GIF, BMP or WebP)."), "the TIFF refused");
    assert.deepEqual(await invokeValue(app.driver, "media_for", { target: { kind: "person", id: chosen.person.id } }), []);
    await addNewPicture(picture);
    await until(() => run("const image = document.querySelector('.portrait-control img.portrait-picture'); return image !== null && image.complete && image.naturalWidth > 0 && image.parentElement.offsetWidth > 0"), "the portrait shown");
    assert.equal(await textOf(".portrait-control [role=alert]"), null);
    const [portrait] = await invokeValue(app.driver, "person_portraits", { personIds: [chosen.person.id], includePrivate: true });
    assert.ok(portrait?.file_name.endsWith(".png"), JSON.stringify(portrait));
    await screenshot(app.driver, "people_portrait_modern");

    await run("localStorage.setItem('kivora-preferences', JSON.stringify({ 'general.interface': 'classic' }))");
    await app.driver.navigate().refresh();
    await until(() => run("return document.documentElement.dataset.interface === 'classic'"), "the classic look");
    await showPeople();
    await until(() => run("return document.querySelector('.portrait-control') !== null"), "a person's portrait control");
    await screenshot(app.driver, "people_portrait_classic");
    await openCustomizeView();
    await screenshot(app.driver, "people_customize_view_classic");
  });
}
