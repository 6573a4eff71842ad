// Citing a birth in a tree made from royal92, by keys: a new source and a guided citation whose
// reference note is composed as it is typed, its rating, a copy pasted on the death and found
// through View in Sources, then refused in another tree; a required template field and a repository that two sources use.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { haveRoyal92, royal92, useRoyalApp } from "../records_support.mjs";
import { fromPalette, invokeValue, screenshot, treeShown, until } from "../support.mjs";

const EDITOR = "dialog[open].citation-editor";
const WEB = "https://records.example.org/stmary/12";
const OTHER_TREE = "Copy a citation from the current tree first.";

if (!haveRoyal92) {
  test("citations", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const { app, run, keys, textOf, focus, showPeople, showPerson } = useRoyalApp("citations", { otherTrees: ["Other"] });

  const press = async (selector, text) => {
    await focus(selector, text);
    await keys(Key.ENTER);
  };
  const showFact = async (name) => {
    await press(".person-facts-list button", name);
    await until(async () => (await textOf(".facts-panel-title"))?.startsWith(name), `the ${name} fact in the panel`);
  };
  const tiles = () => run("return [...document.querySelectorAll('.facts-panel .citation-tile')].map((tile) => [tile.querySelector('.citation-tile-text').textContent, tile.querySelector('.citation-stars').dataset.lit])");
  const openEditor = async () => {
    await press(".fact-citations-toolbar button[aria-label='New source citation']");
    await until(() => run("return document.activeElement?.textContent === 'Add New Source Citation…'"), "the New menu open");
    await keys(Key.ENTER);
    await until(() => run("return document.querySelector(arguments[0]) !== null", EDITOR), "the citation editor");
  };
  const shootTabs = async (look) => {
    for (const [tab, name] of [["Guided entry", "guided"], ["Source", "source"], ["Reference Note", "note"], ["Template", "template"]]) {
      await press(`${EDITOR} [role=tab]`, tab);
      await until(() => run("return document.querySelector(`${arguments[0]} [role=tab][aria-selected=true]`)?.textContent === arguments[1]", EDITOR, tab), `the ${tab} tab`);
      await screenshot(app.driver, `citations_editor_${name}_${look}`);
    }
  };
  const preview = () => textOf(`${EDITOR} .citation-preview`);

  test("a guided citation on a birth, rated, copied to the death and refused in another tree", async () => {
    await showPerson();
    await showFact("Birth");
    await openEditor();

    await press(`${EDITOR} button`, "Add source…");
    await until(() => run("return document.activeElement?.placeholder === 'Book, register, collection, or document title'"), "the source title focused");
    await keys("Parish register of St Mary", Key.TAB, "Church of St Mary", Key.TAB, "1870");
    await screenshot(app.driver, "citations_reusable_source");
    await press("dialog[open].source-dialog button", "Use this source");
    await until(() => run("return document.querySelector(`${arguments[0]} select[aria-label=Source]`)?.selectedOptions[0]?.textContent === 'Parish register of St Mary'", EDITOR), "the new source chosen");

    await focus(`${EDITOR} select[aria-label='What did you consult?']`);
    await keys("Digital");
    await until(() => run("return document.querySelector(`${arguments[0]} select[aria-label='What did you consult?']`).value === 'image'", EDITOR), "Digital image of a record chosen");
    await focus(`${EDITOR} textarea[aria-label='Which specific record or page?']`);
    await keys("Baptism entry 12");
    await press(`${EDITOR} summary`, "Found online?");
    await until(
      () => run("const field = [...document.querySelectorAll(`${arguments[0]} label`)].find((label) => label.textContent.startsWith('Website name'))?.querySelector('input'); field?.focus(); return field !== undefined && document.activeElement === field", EDITOR),
      "the website name field",
    );
    await keys("Parish Records Online", Key.TAB, WEB);
    await press(`${EDITOR} button`, "Use today");
    const composed = `Church of St Mary, Parish register of St Mary, (1870), Baptism entry 12; digital image, Parish Records Online, (${WEB} : accessed `;
    const note = await until(async () => {
      const text = await preview();
      return text?.startsWith(composed) && /accessed \d{1,2} [A-Z][a-z]+ \d{4}\)\.$/.test(text) && text;
    }, "the preview with its guidance clause");
    await shootTabs("modern");
    await press(`${EDITOR} [role=tab]`, "Guided entry");
    await press(`${EDITOR} button`, "Save citation");
    await until(async () => JSON.stringify(await tiles()) === JSON.stringify([[note, "0"]]), "the saved citation's tile, no star lit");

    await press(".facts-panel .citation-tile");
    await until(() => run("return document.querySelector('.facts-panel .citation-tile')?.getAttribute('aria-pressed') === 'true'"), "the tile selected");
    await press(".fact-citations-toolbar button[aria-label='Rate']");
    await until(() => run("return document.activeElement?.textContent.endsWith('Not rated')"), "the Rate menu open");
    await keys(Key.ARROW_DOWN, Key.ARROW_DOWN, Key.ARROW_DOWN, Key.ENTER);
    await until(async () => (await tiles())[0]?.[1] === "4", "four stars for direct and primary evidence");
    await press(".fact-citations-toolbar button", "Copy");

    await showFact("Death");
    await until(() => run("return document.querySelector('.facts-panel .fact-citations-empty') !== null"), "the death without citations");
    await press(".fact-citations-toolbar button", "Paste");
    await until(async () => JSON.stringify(await tiles()) === JSON.stringify([[note, "4"]]), "the pasted citation with its four stars");

    await press(".fact-citations-toolbar button[aria-label='View in Sources']");
    await until(() => run("return document.querySelector('.content')?.getAttribute('aria-label') === 'sources workspace'"), "the Sources workspace");
    // The source has the birth's citation too: the one chosen supports the death alone.
    await until(
      () => run("return [...document.querySelectorAll('.citation-supports .support-label')].map((label) => label.textContent.split(':')[0]).join() === 'Death'"),
      "the death's citation chosen",
    );
    assert.equal(await textOf(".citations-list-pane .pane-head h3"), "Parish register of St Mary");
    assert.equal(await run("return document.querySelectorAll('.citations-list .citation-row').length"), 2);

    await fromPalette(app, "Open Recent › Other");
    await treeShown(app, "Other");
    await showPerson();
    await showFact("Birth");
    await press(".fact-citations-toolbar button", "Paste");
    await until(async () => (await textOf(".facts-panel .fact-citations [role=alert]")) === OTHER_TREE, "the paste refused for another tree");
    assert.deepEqual(await run("return [...document.querySelectorAll('button')].filter((button) => button.textContent === 'Paste').map((button) => button.disabled)"), [true]);
  });

  test("a blank required template field holds the save; a repository that two sources use stays", async () => {
    const template = await invokeValue(app.driver, "create_custom_template", {
      template: {
        id: "custom-5f1c2a34-0000-4000-8000-000000000001",
        name: "Household census",
        category: "Census",
        fields: [{ key: "household", label: "Household", field_type: "text", required: true, citation_specific: true, default: null, hint: null }],
        bibliography_format: "{title}",
        full_format: "{title}, household {household}, {page}",
        short_format: null,
      },
    });
    const repository = await invokeValue(app.driver, "save_repository", { id: null, input: { id: 0, name: "County Archive", contact: null, address: "High Street", phone: null, email: null } });
    const source = (title) => ({ title, author: null, publisher_name: null, publisher_location: null, publish_date: "1881", repository_id: repository, call_number: null, comments: null });
    await invokeValue(app.driver, "save_source_with_template", { id: null, input: source("Census of 1881"), templateId: template, fieldValues: {} });
    await invokeValue(app.driver, "save_source_with_template", { id: null, input: source("Rate book"), templateId: null, fieldValues: {} });

    await showPerson();
    await showFact("Birth");
    await openEditor();
    await focus(`${EDITOR} select[aria-label=Source]`);
    await keys("Census");
    await until(() => run("return document.querySelector(`${arguments[0]} select[aria-label=Source]`).selectedOptions[0]?.textContent === 'Census of 1881'", EDITOR), "the census source chosen");
    await focus(`${EDITOR} select[aria-label='What did you consult?']`);
    await keys("Original");
    await focus(`${EDITOR} textarea[aria-label='Which specific record or page?']`);
    await keys("Folio 3");
    await until(async () => (await preview()) === "Complete template fields: Household. Shared fields are edited with Edit source.", "the missing field named");
    const saveDisabled = () => run("return [...document.querySelectorAll(`${arguments[0]} button`)].find((button) => button.textContent === 'Save citation').disabled", EDITOR);
    assert.equal(await saveDisabled(), true);

    await press(`${EDITOR} button`, "Edit source…");
    await until(() => run("return document.querySelector('dialog[open].source-dialog h2')?.textContent === 'Edit Source'"), "the source editor");
    await until(() => textOf("dialog[open].source-dialog .hint"), "the source editor filled");
    await screenshot(app.driver, "citations_source_editor");
    await press("dialog[open].source-dialog button", "Edit…");
    const usedBy = "Used by 2 source(s). Repository edits apply to every source listed here.";
    await until(() => run("return [...document.querySelectorAll('dialog[open].source-dialog')].some((dialog) => dialog.textContent.includes(arguments[0]))", usedBy), "the repository's two sources");
    assert.deepEqual(
      await run("const dialog = [...document.querySelectorAll('dialog[open].source-dialog')].at(-1); return [[...dialog.querySelectorAll('.repository-sources li')].map((item) => item.textContent), [...dialog.querySelectorAll('button')].find((button) => button.textContent === 'Delete').disabled]"),
      [["Census of 1881", "Rate book"], true],
    );
    await screenshot(app.driver, "citations_repository_editor");
    await keys(Key.ESCAPE);
    await until(() => run("return document.querySelectorAll('dialog[open].source-dialog').length === 1"), "the repository editor closed");
    await press("dialog[open].source-dialog button", "New Template…");
    await until(() => run("return [...document.querySelectorAll('dialog[open] h2')].some((title) => title.textContent === 'Create Source Template')"), "the template dialog");
    await screenshot(app.driver, "citations_template_dialog");
  });

  test("the citation editor in the classic look", async () => {
    await run("localStorage.setItem('kivora-preferences', JSON.stringify({ 'general.interface': 'classic' }))");
    await app.driver.navigate().refresh();
    await until(() => run("return document.documentElement.dataset.interface === 'classic'"), "the classic look");
    // The classic look has no palette: the tree opens on its first person, whose first fact is cited.
    await showPeople();
    const fact = await until(
      () => run("return [...document.querySelectorAll('.person-facts-list button')].map((button) => button.textContent).find((text) => !/^(Name|Sex|Add fact)/.test(text))"),
      "a fact of the first person",
    );
    // An entry reads the fact's name, then its date and place after two blanks.
    await showFact(fact.split("  ")[0]);
    await press(".facts-panel [role=tab]", "Sources");
    await until(() => run("return document.querySelector('.fact-citations.classic') !== null"), "the classic Sources tab");
    await openEditor();
    await shootTabs("classic");
  });
}
