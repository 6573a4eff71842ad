// The People index's smart filter and colour coding by keys on a tree made from royal92: a
// person and their descendants chosen in Filter Individuals narrow the index, saved as a smart
// filter that is still chosen and applied after the program is started again; Color Coding
// marks the person's ancestors red and an ancestor's row says why, in both looks.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { haveRoyal92, royal92, useRoyalApp } from "../records_support.mjs";
import { fromPalette, invokeValue, screenshot, until } from "../support.mjs";

const FILTER_NAME = "Royal line";

if (!haveRoyal92) {
  test("smart filters and colour coding", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const { app, run, keys, chord, textOf, focus, showPeople } = useRoyalApp("filters");
  const evaluate = async (conditions) => (await invokeValue(app.driver, "evaluate_person_filter", { conditions })).ids;
  const rowsShown = () => run("return document.querySelectorAll('[aria-label=People] [role=option]').length");
  const indexCount = () => textOf(".people-index-count");
  const dialogShown = (title) => until(() => run("return [...document.querySelectorAll('dialog[open] .dialog-title')].some((heading) => heading.textContent === arguments[0])", title), `the dialog ${title}`);
  const menuButton = () => textOf(".smart-filter-bar .popup-menu > button");

  // Whether the index's search finds the person alone.
  const alone = async (person) => /^[A-Za-z]+ [A-Za-z]+$/.test(person.display_name) && (await invokeValue(app.driver, "list_persons", { query: person.display_name, limit: 2, offset: 0 })).length === 1;

  // Someone found alone, with a few descendants (all of them in view) and some ancestors.
  async function personWithFamily() {
    const people = await invokeValue(app.driver, "list_persons", { query: "", limit: 600, offset: 0 });
    for (const person of people) {
      if (!(await alone(person))) continue;
      const line = await evaluate([{ kind: "person", include: true, personId: person.id }, { kind: "descendants", personId: person.id }]);
      if (line.length < 3 || line.length > 20) continue;
      const ancestors = await evaluate([{ kind: "ancestors", personId: person.id, preferredSpouses: true }]);
      if (ancestors.length > 8) return { person, line, people };
    }
    throw new Error("no one in royal92 with ancestors and descendants and names of their own");
  }

  async function press(selector, text) {
    await focus(selector, text);
    await keys(Key.ENTER);
  }

  const chosen = {};

  test("a person and their descendants narrow the index, saved and still applied after a restart", async () => {
    Object.assign(chosen, await personWithFamily());
    await showPeople();
    await until(async () => (await rowsShown()) > 20, "the whole index");
    await press(".smart-filter-bar button", "Filter…");
    await dialogShown("Filter Individuals");
    await until(() => run("return document.querySelectorAll('dialog[open] [aria-label=\"Individuals in list\"] [role=option]').length > 0"), "everyone in the list");
    await focus("dialog[open] input[aria-label='Find Person']");
    await keys(chosen.person.display_name.split(" ").reverse().join(", "));
    await until(
      () => run("return document.querySelector('dialog[open] [aria-label=\"Individuals in list\"] [aria-selected=true]')?.textContent.startsWith(arguments[0])", chosen.person.display_name.split(" ").reverse().join(", ")),
      `${chosen.person.display_name} found`,
    );
    await press("dialog[open] .filter-editor-buttons button", "Include");
    await until(() => run("return document.querySelectorAll('dialog[open] [aria-label=\"Individuals in filter\"] [role=option]').length === 1"), "the person in the filter");
    await press("dialog[open] .filter-editor-buttons button", "Descendants");
    const count = `Individuals included in filter: ${chosen.line.length.toLocaleString("en-US")}`;
    await until(() => run("return [...document.querySelectorAll('dialog[open] .filter-people p')].some((line) => line.textContent === arguments[0])", count), count);
    await until(() => run("return document.querySelectorAll('dialog[open] ol[aria-label=\"Filter conditions\"] li').length === 2 && !document.querySelector('dialog[open] ol').textContent.includes('…')"), "the two conditions described");
    await screenshot(app.driver, "filters_editor_modern");
    await press("dialog[open] .dialog-footer button", "Apply");
    await until(async () => (await rowsShown()) === chosen.line.length, `the index narrowed to ${chosen.line.length}`);
    assert.equal(await indexCount(), `${chosen.line.length} people`);

    await press(".smart-filter-bar button", "Save As Smart Filter...");
    await dialogShown("Save Filter");
    await until(() => run("return document.activeElement?.value === 'Untitled'"), "the name field");
    await chord(Key.CONTROL, "a");
    await keys(FILTER_NAME);
    await press("dialog[open] .dialog-footer button", "Save");
    await until(async () => (await menuButton()) === FILTER_NAME, "the saved filter chosen");
    const saved = await invokeValue(app.driver, "smart_filters", {});
    assert.deepEqual(saved.map((filter) => [filter.name, filter.conditions.map((condition) => condition.kind)]), [[FILTER_NAME, ["person", "descendants"]]]);
    await screenshot(app.driver, "filters_index_modern");
    // Beside the filter bar in the drawer the search field keeps room for its placeholder.
    const searchWidth = await run("return document.querySelector(\"input[aria-label='Search people']\").clientWidth");
    assert.ok(searchWidth >= 120, `the search field is ${searchWidth} px wide`);

    await app.restart();
    await showPeople();
    await until(async () => (await menuButton()) === FILTER_NAME, "the saved filter chosen after the restart");
    await until(async () => (await rowsShown()) === chosen.line.length && (await indexCount()) === `${chosen.line.length} people`, "the index narrowed after the restart");
  });

  test("Color Coding marks the ancestors red and an ancestor's row says so (both looks)", async () => {
    await showPeople();
    await focus(".smart-filter-bar .popup-menu > button");
    await keys(Key.ENTER);
    await until(() => run("return document.activeElement?.getAttribute('role') === 'menuitemcheckbox' || document.activeElement?.getAttribute('role') === 'menuitem'"), "the Smart Filters menu");
    await until(async () => {
      if ((await run("return document.activeElement?.textContent")) === "No Filter") return true;
      await keys(Key.ARROW_DOWN);
      return false;
    }, "No Filter in the menu");
    await keys(Key.ENTER);
    await until(async () => (await menuButton()) === "Select Filter", "no filter chosen");

    await focus("input[aria-label='Search people']");
    await keys(chosen.person.display_name);
    await until(() => run("const rows = [...document.querySelectorAll('[aria-label=People] [role=option]')]; return rows.length === 1", chosen.person.display_name), `${chosen.person.display_name} alone in the index`);
    await keys(Key.ENTER);
    await press(".color-coding > button", "Color Coding");
    await until(() => run("return document.querySelector('.color-coding-popup')?.getAttribute('aria-label') === arguments[0]", `Color Coding for ${chosen.person.display_name}`), "the colour coding popup");
    await focus(".color-coding-popup fieldset:nth-of-type(2) button[aria-label=Red]");
    await keys(Key.ENTER);
    await until(async () => (await invokeValue(app.driver, "color_codes", {})).some((code) => code.personId === chosen.person.id && code.scheme === "ancestors"), "the ancestors coded");
    await until(() => run("return document.querySelector('.color-coding-popup fieldset:nth-of-type(2) [aria-label=Red]')?.getAttribute('aria-checked') === 'true'"), "red marked in the popup");
    await screenshot(app.driver, "filters_color_coding_modern");
    await keys(Key.ESCAPE);
    await until(() => run("return document.querySelector('.color-coding-popup') === null"), "the popup closed");

    // An ancestor the search finds alone, of those the code marks.
    const marked = (await invokeValue(app.driver, "color_marks", {})).filter((each) => each.id !== chosen.person.id);
    for (const each of marked) {
      const ancestor = chosen.people.find((one) => one.id === each.id);
      if (ancestor && (await alone(ancestor))) [chosen.ancestor, chosen.marks] = [ancestor, each];
      if (chosen.ancestor) break;
    }
    assert.ok(chosen.ancestor, `an ancestor of ${chosen.person.display_name} among ${marked.length} marked`);
    const reason = chosen.marks.marks.find((mark) => mark.color === "red").reasons[0];
    const wanted = `Red: ${reason.before}${reason.name}${reason.after} (${reason.persons} Persons)`;
    assert.ok(reason.name === chosen.person.display_name, `the reason names ${reason.name}`);
    for (const look of ["modern", "classic"]) {
      if (look === "classic") {
        await fromPalette(app, "Classic Interface");
        await until(() => run("return document.documentElement.dataset.interface === 'classic'"), "the classic look");
        await showPeople();
      }
      await focus("input[aria-label='Search people']");
      await chord(Key.CONTROL, "a");
      await keys(chosen.ancestor.display_name);
      await until(() => run("const rows = [...document.querySelectorAll('[aria-label=People] [role=option]')]; return rows.length === 1 && rows[0].querySelector('.people-row-marks')?.title === arguments[0]", wanted), `“${wanted}” on ${chosen.ancestor.display_name}'s row (${look})`);
      await screenshot(app.driver, `filters_marks_${look}`);
      if (look === "modern") {
        const chartMarked = "return [...document.querySelectorAll('.tree-chart-svg [role=button] > title')].some((title) => title.textContent.includes('\\n' + arguments[0]))";
        await until(() => run(chartMarked, wanted), `“${wanted}” in a chart person's hover text`);
      }
    }
  });
}
