// The People workspace's person menus by keys on a tree made from royal92: a mother set as the
// home person gives her child the line naming how they are related, beside the quick editor
// and on the person page; the child bookmarked, deleted (hidden from the bookmarks, kept in
// them) and brought back by Ctrl+Z.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { haveRoyal92, royal92, useRoyalApp } from "../records_support.mjs";
import { fromPalette, invokeValue, pressOnDisplay, screenshot, until } from "../support.mjs";

if (!haveRoyal92) {
  test("the People workspace's person menus", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const { app, run, keys, chord, textOf, focus, showPeople } = useRoyalApp("people-home");
  const nameShown = () => run("return document.querySelector('.person-facts-list button')?.textContent ?? null");
  const lineOf = (names) => {
    const name = names.find((each) => each.preferred) ?? names[0];
    return [name.given, name.surname].filter(Boolean).join(" ");
  };
  const bookmarksShown = () => run("return [...document.querySelectorAll('ul[aria-label=Bookmarks] button')].map((button) => button.textContent)");
  const exists = async (id) => (await invokeValue(app.driver, "existing_persons", { ids: [id] })).includes(id);

  // Chooses a person by typing their name into the index and pressing Enter.
  async function choose(person) {
    await focus("input[aria-label='Search people']");
    await chord(Key.CONTROL, "a");
    await keys(person.display_name);
    await until(
      () => run("const rows = [...document.querySelectorAll('[aria-label=People] [role=option]')]; return rows.length === 1 && rows[0].textContent.includes(arguments[0])", person.display_name.split(" ").at(-1)),
      `${person.display_name} alone in the index`,
    );
    await keys(Key.ENTER);
    await until(async () => (await nameShown())?.startsWith("Name  "), `${person.display_name} chosen`);
  }

  async function fromOptions(label) {
    await focus("button[aria-label=Options]");
    await keys(Key.ENTER);
    await until(() => run("return document.activeElement?.getAttribute('role') === 'menuitem'"), "the Options menu");
    await until(async () => {
      if ((await run("return document.activeElement?.textContent")) === label) return true;
      await keys(Key.ARROW_DOWN);
      return false;
    }, `${label} in the Options menu`);
    await keys(Key.ENTER);
  }

  // A mother and her child whose names appear once each in the index.
  async function motherAndChild() {
    const people = await invokeValue(app.driver, "list_persons", { query: "", limit: 400, offset: 0 });
    const once = (name) => people.filter((each) => each.display_name === name).length === 1;
    for (const mother of people.filter((each) => each.sex === "Female" && /^[A-Za-z]+ [A-Za-z]+$/.test(each.display_name) && once(each.display_name))) {
      const detail = await invokeValue(app.driver, "get_person", { id: mother.id });
      const child = detail.children.map((each) => people.find((one) => one.id === each.person.id)).find((each) => each && /^[A-Za-z]+ [A-Za-z]+$/.test(each.display_name) && once(each.display_name));
      if (child) return [mother, detail, child];
    }
    throw new Error("no mother and child with names of their own in royal92");
  }

  test("the home person names the child's relation; the deleted child's bookmark comes back with Ctrl+Z", async () => {
    const [mother, motherDetail, child] = await motherAndChild();
    await showPeople();
    await choose(mother);
    await fromOptions("Set As Home Person");
    await until(async () => (await invokeValue(app.driver, "home_person", {})) === mother.id, "the mother as the home person");

    await choose(child);
    const reply = await invokeValue(app.driver, "tools_relationship", { first: mother.id, second: child.id });
    const term = reply.relationships[0].term.trim();
    const wanted = `${term[0].toUpperCase()}${term.slice(1)} of ${lineOf(motherDetail.names)}`;
    await until(async () => (await textOf(".person-relation")) === wanted, `“${wanted}” beside the child`);
    await fromOptions("Add Bookmark");
    await focus(".people-index-sections button", "Bookmarks");
    await keys(Key.ENTER);
    await until(async () => JSON.stringify(await bookmarksShown()) === JSON.stringify([child.display_name]), "the child among the bookmarks");
    await screenshot(app.driver, "people_home_modern");

    await run("window.__asked = []; window.confirm = (text) => { window.__asked.push(text); return true; }");
    await focus(".people-add-menu button", "Delete Person…");
    await keys(Key.ENTER);
    await until(async () => !(await exists(child.id)), "the child deleted");
    assert.deepEqual(await run("return window.__asked"), [`Delete ${child.display_name}? Linked facts, notes, citations, and media links are removed. Undo with Ctrl+Z.`]);
    await until(async () => (await textOf(".people-index .empty-state")) === "No bookmarks yet. Add one from a person’s More menu.", "the bookmark hidden");
    const stored = JSON.parse(await invokeValue(app.driver, "ui_setting_get", { name: "bookmarks" }));
    assert.deepEqual(stored.map((entry) => entry.id), [child.id]);

    // Ctrl+Z belongs to a text field while one has the focus.
    await run("document.activeElement?.blur()");
    pressOnDisplay(app, "ctrl+z");
    await until(async () => await exists(child.id), "the child restored");
    await until(async () => JSON.stringify(await bookmarksShown()) === JSON.stringify([child.display_name]), "the bookmark shown again");

    await focus("ul[aria-label=Bookmarks] button", child.display_name);
    await keys(Key.ENTER);
    await until(async () => (await nameShown()) === `Name  ${child.display_name}`, "the child chosen from the bookmarks");

    // The person page names the relation in its status line.
    await focus(".modern-status-person", child.display_name);
    await keys(Key.ENTER);
    await focus("[role=tab]", "Profile");
    await keys(Key.ENTER);
    await until(async () => (await textOf(".person-profile-status")) === wanted, "the relation on the person page");
    await until(async () => (await textOf(".person-profile h2")) === child.display_name, "the child's page");
    await screenshot(app.driver, "people_profile_modern");
    await focus(".person-profile-tools button", "Edit");
    await keys(Key.ENTER);
    await until(async () => (await nameShown()) === `Name  ${child.display_name}`, "the fact editors again");
    await fromPalette(app, "Classic Interface");
    await until(() => run("return document.documentElement.dataset.interface === 'classic'"), "the classic look");
    await until(async () => (await textOf(".facts-panel-relation")) === wanted, "the relation in the classic banner");
    await screenshot(app.driver, "people_home_classic");
  });
}
