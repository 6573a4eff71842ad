// A person's spouses and children ordered by keys on a tree made from royal92: Set Spouse Order
// makes the second spouse the preferred one and the family pane shows that couple; in the
// classic look the Relationships tab's child order moves the last child first (an order of 0
// goes back to the stored one); Add Child… with no other parent and then Add Mother… complete
// the new child's parent set with a woman.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { haveRoyal92, royal92, useRoyalApp } from "../records_support.mjs";
import { fromPalette, invokeValue, screenshot, until } from "../support.mjs";

if (!haveRoyal92) {
  test("a person's relations", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const { app, run, keys, chord, textOf, focus, fromMenu, selectInPalette, showPeople } = useRoyalApp("people-relations");
  // The quick editor's name: the person tab shown may be another than the facts.
  const nameShown = () => run("return document.querySelector(\"input[aria-label='Person name']\")?.value ?? null");
  const family = (label) => run("return [...document.querySelectorAll(`section[aria-label=Family] ul[aria-label='${arguments[0]}'] button`)].map((button) => button.textContent)", label);
  const plain = (name) => /^[A-Za-z]+( [A-Za-z]+)+$/.test(name);
  // Sets the choice of the open dialog that the label `label` names, as choosing it would.
  const chooseIn = (label, value) =>
    run(
      `const field = [...document.querySelectorAll("dialog[open] label")].find((each) => each.firstChild.textContent === arguments[0])?.querySelector("select");
       if (!field) return false;
       Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(field, arguments[1]);
       field.dispatchEvent(new Event("change", { bubbles: true }));
       return field.value === arguments[1];`,
      label,
      value,
    );
  const state = {};

  // A man of a name of his own with two wives or more, of whom the second has two children or
  // more, each of a name of their own.
  async function husband() {
    const people = await invokeValue(app.driver, "list_persons", { query: "", limit: 5000, offset: 0 });
    const once = (name) => people.filter((each) => each.display_name === name).length === 1;
    for (const man of people.filter((each) => each.sex === "Male" && plain(each.display_name) && once(each.display_name))) {
      const detail = await invokeValue(app.driver, "get_person", { id: man.id });
      const second = detail.spouses[1];
      const children = detail.children.filter((child) => child.relationship_id === second?.relationship_id);
      if (detail.spouses.length >= 2 && children.length >= 2 && children.every((child) => once(child.person.display_name))) return { man, detail, children };
    }
    throw new Error("no man with two wives and children of the second in royal92");
  }

  async function choose(name) {
    await selectInPalette(name);
    await until(async () => (await nameShown()) === name, `${name} chosen`);
  }

  test("Set Spouse Order makes the second spouse the preferred one", async () => {
    Object.assign(state, await husband());
    const { man, detail } = state;
    const [first, second] = detail.spouses.map((spouse) => spouse.person.display_name);
    await showPeople();
    await choose(man.display_name);
    await until(async () => JSON.stringify(await family("Spouse")) === JSON.stringify([first]), "the first spouse shown");
    await focus("section[aria-label=Family] button", "Set Spouse Order…");
    await keys(Key.ENTER);
    await until(async () => (await run("return document.querySelectorAll('dialog[open] tbody tr').length")) === detail.spouses.length, "the spouses listed");
    await focus("dialog[open] [aria-label=Spouses]");
    await keys(Key.ARROW_DOWN);
    await until(async () => (await textOf("dialog[open] tr[aria-selected=true] td"))?.trim() === second.trim(), "the second spouse selected");
    await focus("dialog[open] button", "Preferred Spouse");
    await keys(Key.ENTER);
    await until(async () => (await textOf("dialog[open] tbody tr td"))?.trim() === second.trim(), "the second spouse on top");
    await screenshot(app.driver, "people_spouse_order_modern");
    await focus("dialog[open] .dialog-footer button", "OK");
    await keys(Key.ENTER);
    await until(async () => (await textOf("dialog[open]")) === null, "the dialog closed");
    await until(async () => JSON.stringify(await family("Spouse")) === JSON.stringify([second]), "the new preferred spouse shown");
    const order = await invokeValue(app.driver, "spouse_order", { personId: man.id });
    assert.equal(order[0].relationship_id, detail.spouses[1].relationship_id);
  });

  test("the classic Relationships tab orders the children; Add Child… and Add Mother… through the new form", async () => {
    const { man, children } = state;
    assert.ok(man, "the first test chose the man");
    await fromPalette(app, "Classic Interface");
    await until(() => run("return document.documentElement.dataset.interface === 'classic'"), "the classic look");
    await showPeople();
    // The look changes the page around the same selection.
    await until(async () => (await nameShown()) === man.display_name, `${man.display_name} still chosen`);
    const names = children.map((child) => child.person.display_name);
    await until(async () => JSON.stringify(await family("Children")) === JSON.stringify(names), "the children in their stored order");
    await focus("[role=tab]", "Relationships");
    await keys(Key.ENTER);
    const last = children.at(-1);
    const field = `input[aria-label='Child order of ${last.person.display_name}']`;
    await until(async () => (await run("return document.querySelector(arguments[0])?.value ?? null", field)) === String(last.child_order), "the last child's order");
    await screenshot(app.driver, "people_relationships_classic");

    // An order of 0 is no order: the field shows the stored one again and nothing is saved.
    await focus(field);
    await chord(Key.CONTROL, "a");
    await keys("0", Key.TAB);
    await until(async () => (await run("return document.querySelector(arguments[0]).value", field)) === String(last.child_order), "the stored order again");
    await focus(field);
    await chord(Key.CONTROL, "a");
    await keys("1", Key.TAB);
    const moved = [last.person.display_name, ...names.slice(0, -1)];
    await until(async () => JSON.stringify(await family("Children")) === JSON.stringify(moved), "the last child first in the family pane");

    await focus("section[aria-label=Family] button", "Add Child…");
    await keys(Key.ENTER);
    await until(() => run("return document.activeElement?.getAttribute('aria-label') === 'Relative name'"), "the child's name field");
    await until(() => chooseIn("Other parent", ""), "no other parent");
    await focus("dialog[open] input[aria-label='Relative name']");
    await screenshot(app.driver, "people_add_child_classic");
    await keys("Anna Maria /Berg/", Key.ENTER);
    try {
      await until(async () => (await nameShown()) === "Anna Maria Berg", "the new child chosen");
    } catch (failure) {
      throw new Error(`${failure.message}; it shows ${await nameShown()}, the dialog ${await textOf("dialog[open]")}`);
    }
    const [child] = await invokeValue(app.driver, "list_persons", { query: "Anna Maria Berg", limit: 2, offset: 0 });
    const added = await invokeValue(app.driver, "get_person", { id: child.id });
    assert.deepEqual([added.names[0].given, added.names[0].surname], ["Anna Maria", "Berg"]);
    assert.deepEqual(added.parents.map((parent) => parent.person.id), [man.id]);

    await fromMenu(".people-add-menu button[aria-label=Add]", "Add Mother…");
    await until(() => run("return document.activeElement?.getAttribute('aria-label') === 'Relative name'"), "the mother's name field");
    assert.equal(await textOf("dialog[open] .dialog-title"), "Add Mother to Anna Maria Berg");
    await keys("Maja Holm", Key.ENTER);
    await until(async () => (await nameShown()) === "Maja Holm", "the new mother chosen");
    const { parents } = await invokeValue(app.driver, "get_person", { id: child.id });
    assert.deepEqual(
      parents.map((parent) => [parent.person.id === man.id ? "father" : parent.person.display_name, parent.person.sex, parent.relationship_id === parents[0].relationship_id]),
      [
        ["father", "Male", true],
        ["Maja Holm", "Female", true],
      ],
    );
  });
}
