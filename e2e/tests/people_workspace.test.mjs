// The People workspace by keys on a tree made from royal92: Ctrl+2, a surname typed into the
// index and Enter choose the first match, whose family shows beside the list; Add Child… adds
// a child to the person and selects them; the quick editor renames the child; a row that comes
// to show another person under the resting pointer gives that person's hover text.
import assert from "node:assert/strict";
import { test } from "node:test";
import { spawnSync } from "node:child_process";
import { Key } from "selenium-webdriver";
import { haveRoyal92, royal92, useRoyalApp } from "../records_support.mjs";
import { invokeValue, screenshot, until } from "../support.mjs";

if (!haveRoyal92) {
  test("the People workspace", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const { app, run, keys, chord, textOf, focus, showPeople } = useRoyalApp("people-workspace");
  const nameShown = () => run("return document.querySelector('.person-facts-list button')?.textContent ?? null");

  test("a surname and Enter choose the first match; Add Child… selects the new child", async () => {
    const [first] = await invokeValue(app.driver, "list_persons", { query: "Hanover", limit: 1, offset: 0, sort: "family" });
    await showPeople();
    await focus("input[aria-label='Search people']");
    await keys("Hanover");
    // Enter takes the first row shown, so it waits for the search's own rows.
    await until(
      () => run("const rows = [...document.querySelectorAll('[aria-label=People] .people-row-name')]; return rows.length > 0 && rows.every((row) => row.textContent.includes('Hanover'))"),
      "the Hanovers listed",
    );
    await keys(Key.ENTER);
    await until(async () => (await nameShown()) === `Name  ${first.display_name}`, `${first.display_name} chosen`);
    const parents = (await invokeValue(app.driver, "get_person", { id: first.id })).parents.map((parent) => parent.person.display_name);
    await until(async () => {
      const shown = await run("return [...document.querySelectorAll(\"section[aria-label=Family] ul[aria-label=Parents] button\")].map((button) => button.textContent)");
      return parents.every((name) => shown.includes(name.trim()));
    }, "the parents in the family pane");
    await screenshot(app.driver, "people_family_pane");

    await focus("section[aria-label=Family] button", "Add Child…");
    await keys(Key.ENTER);
    await until(() => run("return document.activeElement?.getAttribute('aria-label') === 'Relative name'"), "the child's name field");
    await keys("Anna Maria /Berg/", Key.ENTER);
    try {
      await until(async () => (await nameShown()) === "Name  Anna Maria Berg", "the new child chosen");
    } catch (failure) {
      throw new Error(`${failure.message}; it shows ${await nameShown()}, the dialog ${await textOf("dialog[open]")}`);
    }
    assert.equal(await textOf("dialog[open]"), null);
    const [child] = await invokeValue(app.driver, "list_persons", { query: "Anna Maria Berg", limit: 2, offset: 0 });
    const detail = await invokeValue(app.driver, "get_person", { id: child.id });
    assert.ok(detail.parents.some((parent) => parent.person.id === first.id), JSON.stringify(detail.parents));

    await focus("input[aria-label='Person name']");
    await chord(Key.CONTROL, "a");
    await keys("Karin Sofia /von Berg/", Key.ENTER);
    await until(async () => (await nameShown()) === "Name  Karin Sofia von Berg", "the renamed child");
    const [name] = (await invokeValue(app.driver, "get_person", { id: child.id })).names;
    assert.deepEqual([name.given, name.surname], ["Karin Sofia", "von Berg"]);
  });

  test("Find in notes and facts too lists the people the whole-tree search finds", async () => {
    const found = (await invokeValue(app.driver, "search", { query: "Hanover", limit: 500 })).people;
    assert.ok(found.length > 0, "the whole-tree search finds people of Hanover");
    await showPeople();
    await focus("input[aria-label='Search people']");
    await chord(Key.CONTROL, "a");
    await keys("Hanover");
    await focus(".people-index-full-text input");
    await keys(Key.SPACE);
    await until(async () => {
      // The list draws only the rows in view; each row says how many there are.
      const shown = await run("return document.querySelector('[aria-label=People] [role=option]')?.getAttribute('aria-setsize') ?? null");
      return shown === String(found.length);
    }, `the ${found.length} people found`);
    await screenshot(app.driver, "people_full_text");
  });

  test("a row that comes to show another person under the resting pointer takes their hover text", async () => {
    await showPeople();
    await focus("input[aria-label='Search people']");
    await chord(Key.CONTROL, "a");
    await keys(Key.BACK_SPACE);
    const everyone = await invokeValue(app.driver, "list_persons", { query: "", limit: 500, offset: 0, sort: "family" });
    const option = (position) => `[aria-label=People] [role=option][aria-posinset='${position}']`;
    // The list keeps the person chosen in view: the first chosen, by keys, once the last
    // test's search has left it and everyone is listed from the first, as the index names them.
    const words = everyone[0].display_name.trim().split(/\s+/);
    const firstName = words.length < 2 ? words.join(" ") : `${words.at(-1)}, ${words.slice(0, -1).join(" ")}`;
    await until(async () => {
      const chosen = await run(
        "const row = document.querySelector(arguments[0]); return row?.getAttribute('aria-selected') === 'true' && row.querySelector('.people-row-name').textContent === arguments[1] && row.parentElement.parentElement.scrollTop === 0",
        option(1),
        firstName,
      );
      if (!chosen) await run("document.querySelector('[aria-label=People]')?.focus()").then(() => keys(Key.HOME, Key.ENTER));
      return chosen;
    }, `${firstName} chosen at the top`);
    const slots = await run("return document.querySelectorAll('[aria-label=People] [role=option]').length");
    // The row a whole round of the list's rows further on falls to the same element; the first
    // such person with a birth, whose hover text says so where their name alone does not.
    let moved;
    let tip;
    for (let round = 1; slots * round < everyone.length && moved === undefined; round += 1) {
      tip = await invokeValue(app.driver, "person_tooltip", { personId: everyone[slots * round].id });
      if (tip.birth_date) moved = slots * round;
    }
    assert.ok(moved !== undefined, `no one with a birth among rows ${slots} apart`);
    await run("document.querySelector(arguments[0]).dataset.rested = 'yes'", option(1));
    // The pointer through the display, as a mouse moves it: the page then knows it rests there.
    // The window's frame shifts the page within it, so a first move shows by how much.
    const x = (args) => spawnSync("xdotool", args, { env: app.env, encoding: "utf8" });
    const kivora = x(["search", "--name", "Kivora"]).stdout.trim().split("\n")[0];
    await run("window.__pointer = null; document.addEventListener('mousemove', (event) => { window.__pointer = [event.clientX, event.clientY]; }, true)");
    const [left, top] = await run(
      "const place = document.querySelector(arguments[0]).getBoundingClientRect(); return [place.left + place.width / 2, place.top + place.height / 2];",
      `${option(1)} .people-row-name`,
    );
    const pointTo = (atX, atY) => x(["mousemove", "--window", kivora, String(Math.round(atX)), String(Math.round(atY))]);
    pointTo(left, top);
    const [seenX, seenY] = await until(() => run("return window.__pointer"), "the pointer in the page");
    pointTo(2 * left - seenX, 2 * top - seenY);
    await until(() => run("return document.querySelector(arguments[0])?.matches(':hover') === true", `${option(1)} .people-row`), "the pointer on the first row");
    await run("document.querySelector('[aria-label=People]').scrollTop = arguments[0] * 28", moved);
    const rested = () =>
      run("const row = document.querySelector(arguments[0]); return row && { rested: row.dataset.rested ?? null, title: row.querySelector('.people-row').title }", option(moved + 1));
    try {
      await until(async () => (await rested())?.title.includes("B: "), "the hover text of the person now under the pointer");
    } catch (failure) {
      throw new Error(`${failure.message}; the row shows ${JSON.stringify(await rested())}`);
    }
    assert.equal((await rested()).rested, "yes", "the same element shows the person further on");
    assert.ok((await rested()).title.startsWith(tip.name.trim()), JSON.stringify({ shown: await rested(), tip }));
  });

  test("a long name is cut short beside the dates in both looks", async () => {
    const given = "Wilhelmina Augusta Frederica Charlotte Louisa Theodora Maximiliana";
    const surname = "Longname-Hohenzollern";
    await invokeValue(app.driver, "create_person", { given, surname, sex: "F", birthDate: "1801", deathDate: "1888" });
    for (const look of ["modern", "classic"]) {
      // A fresh page: the index's own search, not the notes and facts one the last test chose.
      await run("localStorage.setItem('kivora-preferences', JSON.stringify({ 'general.interface': arguments[0] }))", look);
      await app.driver.navigate().refresh();
      await until(() => run("return document.documentElement.dataset.interface === arguments[0]", look), `the ${look} look`);
      await showPeople();
      await focus("input[aria-label='Search people']");
      await chord(Key.CONTROL, "a");
      await keys(surname);
      const row = () =>
        run(`const row = [...document.querySelectorAll('[aria-label=People] .people-row')].find((row) => row.textContent.includes(arguments[0]));
             if (!row) return null;
             const box = (part) => row.querySelector(part).getBoundingClientRect();
             const name = row.querySelector('.people-row-name');
             return { title: row.title, nameRight: box('.people-row-name').right, datesLeft: box('.people-row-dates').left,
                      datesRight: box('.people-row-dates').right, rowRight: row.getBoundingClientRect().right,
                      cut: name.scrollWidth > name.clientWidth, ellipsis: getComputedStyle(name).textOverflow };`, surname);
      const shown = await until(row, `the long name listed in the ${look} look`);
      assert.ok(shown.nameRight <= shown.datesLeft, `${look}: ${JSON.stringify(shown)}`);
      assert.ok(shown.datesRight <= shown.rowRight + 0.5, `${look}: ${JSON.stringify(shown)}`);
      assert.ok(shown.cut && shown.ellipsis === "ellipsis", `${look}: ${JSON.stringify(shown)}`);
      assert.ok(shown.title.includes(given), `${look}: ${JSON.stringify(shown)}`);
      await screenshot(app.driver, `people_long_name_${look}`);
    }
  });
}
