// The search dialog by keys on a tree made from royal92, in both looks: Ctrl+F and a surname
// list people, sources and places with the counts the back end finds, and a person row chosen
// by the arrow keys and Enter opens that person in the People workspace.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { haveRoyal92, royal92, useRoyalApp } from "../records_support.mjs";
import { invokeValue, pressOnDisplay, screenshot, until } from "../support.mjs";

const SURNAME = "Hanover";

if (!haveRoyal92) {
  test("the search dialog", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const { app, run, keys, textOf } = useRoyalApp("search");
  const headings = () => run("return [...document.querySelectorAll('dialog[open] .search-group-heading')].map((heading) => heading.textContent)");

  async function openSearch() {
    await until(async () => {
      if (await run("return document.querySelector('dialog[open] .dialog-title')?.textContent === 'Search your family tree'")) return true;
      pressOnDisplay(app, "ctrl+f");
      return false;
    }, "the search dialog");
    await until(() => run("return document.activeElement?.placeholder === 'Enter two or more characters'"), "the search field focused");
  }

  for (const look of ["modern", "classic"]) {
    test(`Ctrl+F and a surname list three groups; a person chosen by keys opens (${look})`, async () => {
      const found = await invokeValue(app.driver, "search", { query: SURNAME, limit: 100 });
      assert.ok(found.people.length > 1, `people named ${SURNAME}: ${found.people.length}`);
      if (look === "classic") {
        await run("localStorage.setItem('kivora-preferences', JSON.stringify({ 'general.interface': 'classic' }))");
        await app.driver.navigate().refresh();
        await until(() => run("return document.documentElement.dataset.interface === 'classic'"), "the classic look");
      }
      await openSearch();
      await keys(SURNAME);
      const wanted = [`People (${found.people.length})`, `Sources (${found.sources.length})`, `Places (${found.places.length})`];
      await until(async () => JSON.stringify(await headings()) === JSON.stringify(wanted), `the groups ${wanted.join(", ")}`);
      const names = await run("return [...document.querySelectorAll('dialog[open] [aria-label=People] .search-row-title')].map((row) => row.textContent)");
      assert.deepEqual(names, found.people.map((person) => person.display_name));
      // A row past the first, with a name of its own, of someone not selected now.
      const current = (await textOf(".context-person")) ?? "";
      const index = found.people.findIndex(
        (person, at) => at > 0 && found.people.filter((other) => other.display_name === person.display_name).length === 1 && !current.startsWith(person.display_name),
      );
      const chosen = found.people[index];
      for (let step = 0; step <= index; step += 1) await keys(Key.ARROW_DOWN);
      await until(async () => (await textOf("dialog[open] [role=option][aria-selected=true] .search-row-title")) === chosen.display_name, `${chosen.display_name} chosen`);
      await screenshot(app.driver, `search_dialog_${look}`);
      await keys(Key.ENTER);
      await until(() => run("return document.querySelector('dialog[open]') === null"), "the dialog closed");
      await until(() => run("return document.querySelector('.content')?.getAttribute('aria-label') === 'people workspace'"), "the People workspace");
      await until(async () => {
        const shown = (await textOf(".context-person")) ?? "";
        return shown === chosen.display_name || shown.startsWith(`${chosen.display_name} `);
      }, `${chosen.display_name} the selected person`);
      await screenshot(app.driver, `search_person_opened_${look}`);
    });
  }
}
