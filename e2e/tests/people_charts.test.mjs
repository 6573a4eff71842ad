// The People workspace's tree chart on a tree made from royal92, keys first: Ctrl+2, a person
// typed into the index and Enter; the pedigree of three generations drawn around them; Tab to
// the father's box and Enter make him the chart's person; four generations; Publish's three
// tree charts open the chart in their layouts; Export SVG through the native dialog, read back
// by xmllint and drawn by rsvg-convert; the arrow keys between the boxes; the modern look's
// drawer, person card and quick editor, and Escape out of the person page's editing; the chart
// in the classic look.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, test } from "node:test";
import { Key } from "selenium-webdriver";
import { setField } from "../publish_support.mjs";
import { haveRoyal92, royal92, useRoyalApp } from "../records_support.mjs";
import { answerFileDialog, invokeValue, pressButton, screenshot, showWorkspace, tabTo, until } from "../support.mjs";

// Everyone of an `ancestor_tree` reply down to `generations`, the person's own included.
function ancestorNames(node, generations) {
  if (generations === 0) return [];
  return [node.person.display_name, ...node.parents.flatMap((parent) => ancestorNames(parent, generations - 1))];
}

const familyOrder = (name) => {
  const words = name.split(" ");
  return words.length > 1 ? `${words.at(-1)}, ${words.slice(0, -1).join(" ")}` : name;
};

const tool = (command, args) => {
  const result = spawnSync(command, args, { encoding: "utf8" });
  assert.equal(result.status, 0, `${command} ${args.join(" ")}: ${result.stderr}`);
  return result.stdout;
};

if (!haveRoyal92) {
  test("the tree chart", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const { app, run, keys, focus, showPeople } = useRoyalApp("people-charts");
  const chosen = {};
  const out = mkdtempSync(path.join(tmpdir(), "kivora-people-chart-"));
  after(() => rmSync(out, { recursive: true, force: true }));
  // The names on the chart's boxes in reading order, and the chart's own person.
  const boxNames = () => run("return [...document.querySelectorAll('.tree-chart-svg [role=button]')].map((box) => box.getAttribute('aria-label').split(', ')[0])");
  const rootName = () => run("return document.querySelector('.tree-chart-svg [aria-current=true]')?.getAttribute('aria-label').split(', ')[0] ?? null");
  const layoutShown = () => run("return document.querySelector(\"select[aria-label='Chart layout']\")?.value ?? null");
  const focusedBox = () => run("return document.activeElement?.closest('.tree-chart-svg') ? document.activeElement.getAttribute('aria-label').split(', ')[0] : null");

  // The person typed into the index and taken by Enter.
  async function chooseInIndex(person) {
    await focus("input[aria-label='Search people']");
    await keys(person.display_name);
    await until(
      () => run("return document.querySelector('[aria-label=People] .people-row-name')?.textContent === arguments[0]", familyOrder(person.display_name)),
      `${person.display_name} first in the index`,
    );
    await keys(Key.ENTER);
  }

  // Presses each key on the focused box and waits for the focus to reach the box named.
  async function arrowsReach(moves) {
    for (const [key, name] of moves) {
      await keys(key);
      await until(async () => (await focusedBox()) === name, `the focus on ${name}`);
    }
  }

  async function chartOf(name, generations, what) {
    const tree = await invokeValue(app.driver, "ancestor_tree", { personId: chosen[name].id, depth: generations - 1 });
    const wanted = ancestorNames(tree, generations).sort();
    let shown;
    try {
      await until(async () => (await rootName()) === chosen[name].display_name && JSON.stringify((shown = await boxNames()).toSorted()) === JSON.stringify(wanted), what);
    } catch (failure) {
      throw new Error(`${failure.message}; it shows ${JSON.stringify(shown)}, not ${JSON.stringify(wanted)}`);
    }
    return tree;
  }

  // A person of royal92 with both parents, the father with parents of his own.
  async function personWithGrandparents() {
    const people = await invokeValue(app.driver, "list_persons", { query: "", limit: 200, offset: 0, sort: "family" });
    for (const person of people.filter((candidate) => /^[A-Za-z_]+( [A-Za-z_]+)+$/.test(candidate.display_name))) {
      const tree = await invokeValue(app.driver, "ancestor_tree", { personId: person.id, depth: 2 });
      const father = tree.parents.find((parent) => parent.slot === "father");
      if (tree.parents.length === 2 && father?.parents.length === 2) return [person, father.person];
    }
    throw new Error("no person with grandparents in royal92");
  }

  test("keys choose a person, the pedigree re-roots on the father, and Publish opens each tree chart", async () => {
    [chosen.person, chosen.father] = await personWithGrandparents();
    await showPeople();
    await chooseInIndex(chosen.person);
    assert.equal(await layoutShown(), "pedigree");
    await chartOf("person", 3, "the pedigree of three generations");

    // Tab goes from the chart's tools into its boxes in reading order; Enter re-roots the chart.
    await focus(".tree-chart-bar button", "Export SVG");
    const passed = await tabTo(app.driver, (element) => element.role === "button" && element.label.startsWith(`${chosen.father.display_name},`), 12);
    const order = await boxNames();
    assert.deepEqual(passed.slice(1).map((label) => label.split(", ")[0]), order.slice(0, passed.length - 1));
    await keys(Key.ENTER);
    const fatherTree = await chartOf("father", 3, "the father's pedigree");
    await until(() => run("return document.activeElement?.getAttribute('aria-current') === 'true'"), "the focus on the chart's new person");
    // The arrow keys go from box to box as they stand, choosing nobody: across to his father,
    // down to his mother, back across to him.
    const [grandfather, grandmother] = ["father", "mother"].map((slot) => fatherTree.parents.find((parent) => parent.slot === slot).person.display_name);
    await arrowsReach([
      [Key.ARROW_RIGHT, grandfather],
      [Key.ARROW_DOWN, grandmother],
      [Key.ARROW_LEFT, chosen.father.display_name],
    ]);
    assert.equal(await rootName(), chosen.father.display_name);
    await screenshot(app.driver, "people_chart_pedigree_modern");

    await setField(app.driver, "Generations", 4, ".tree-chart-bar");
    await chartOf("father", 4, "the father's pedigree of four generations");

    for (const [label, layout] of [
      ["Descendant Chart", "descendants"],
      ["Fan Chart", "fan"],
      ["Pedigree Chart", "pedigree"],
    ]) {
      await showWorkspace(app, "publish", "ctrl+6");
      await pressButton(app.driver, ".subnav button", "Collection");
      await pressButton(app.driver, ".publish-categories button", "Charts");
      await pressButton(app.driver, ".publish-kinds button", label);
      await pressButton(app.driver, ".publish-entry button", "Create Chart");
      await until(async () => (await layoutShown()) === layout && (await rootName()) === chosen.father.display_name, `${label} in the People workspace`);
      if (layout === "fan") {
        await chartOf("father", 4, "the fan of four generations");
        await screenshot(app.driver, "people_chart_fan_modern");
      }
    }
  });

  test("Export SVG writes the chart as shown", async () => {
    const file = path.join(out, "pedigree.svg");
    await pressButton(app.driver, ".tree-chart-bar button", "Export SVG");
    await answerFileDialog(app, file);
    await until(() => run("return document.querySelector('.tree-chart-view [role=status]')?.textContent === arguments[0]", `Chart saved to ${file}.`), "the chart saved");
    tool("xmllint", ["--noout", file]);
    const texts = Number(tool("xmllint", ["--xpath", "count(//*[local-name()='text'])", file]));
    assert.equal(texts, (await boxNames()).length);
    assert.ok(readFileSync(file, "utf8").includes(chosen.father.display_name.split(" ")[0]));
    tool("rsvg-convert", ["-o", `${file}.png`, file]);
  });

  test("the drawer, the person's card and the quick editor, and Escape out of editing", async () => {
    const shown = (script) => run(`return ${script}`);
    // Whether the card hides any of the chart's person.
    const cardCovers = () =>
      run(`const [card, box] = [document.querySelector('.tree-chart-card'), document.querySelector('.tree-chart-svg [aria-current=true]')].map((element) => element.getBoundingClientRect());
           return Math.min(card.right, box.right) > Math.max(card.left, box.left) && Math.min(card.bottom, box.bottom) > Math.max(card.top, box.top);`);
    await until(() => run("return document.querySelector('.tree-chart-card h3')?.textContent === arguments[0]", chosen.father.display_name), "the father's card over the chart");
    await until(async () => !(await cardCovers()), "the card beside the father's box");

    await focus(".people-drawer-toggle");
    await keys(Key.ENTER);
    await until(() => shown("document.querySelector('.people-drawer-list').getClientRects().length === 0 && localStorage.getItem('kivora-modern-tree-drawer') === '0'"), "the drawer closed and remembered");
    await focus(".quick-edit-panel-bar button", "Close quick edit");
    await keys(Key.ENTER);
    await until(() => shown("document.querySelector('.people-person') === null"), "the quick editor closed");
    await until(async () => !(await cardCovers()), "the card beside the father's box on the wider stage");
    await screenshot(app.driver, "people_chart_card_modern");
    await focus(".quick-edit-card button", "Quick edit");
    await keys(Key.ENTER);
    await until(() => shown("document.querySelector('.people-person .person-editor-pane') !== null && document.querySelector('.people-person .family-pane') !== null"), "the quick editor open again");
    await focus(".people-drawer-toggle");
    await keys(Key.ENTER);
    await until(() => shown("document.querySelector('.people-drawer-list').getClientRects().length > 0 && localStorage.getItem('kivora-modern-tree-drawer') === '1'"), "the drawer open again");
    await screenshot(app.driver, "people_chart_quick_edit_modern");

    // "Open profile", Edit, and Escape comes back to the page.
    const heading = () => run("return document.querySelector('.person-profile h2')?.textContent ?? null");
    await focus(".quick-edit-panel-bar button", "Open profile");
    await keys(Key.ENTER);
    await until(async () => (await heading()) === chosen.father.display_name, "the father's page");
    await focus(".person-profile-tools button", "Edit");
    await keys(Key.ENTER);
    await until(() => shown("document.querySelector('.person-editing') !== null && document.activeElement?.textContent === 'Done'"), "the page in editing");
    await keys(Key.ESCAPE);
    await until(async () => (await heading()) === chosen.father.display_name && (await run("return document.querySelector('.person-editing') === null")), "the page again after Escape");
    await focus(".person-profile-tools button", "Show in tree");
    await keys(Key.ENTER);
    await until(async () => (await rootName()) === chosen.father.display_name, "the tree again");
  });

  test("the chart in the classic look", async () => {
    await run("localStorage.setItem('kivora-preferences', JSON.stringify({ 'general.interface': 'classic' }))");
    await app.driver.navigate().refresh();
    await until(() => run("return document.documentElement.dataset.interface === 'classic'"), "the classic look");
    await showPeople();
    await until(async () => (await boxNames()).length > 0, "a chart in the classic look");
    // The arrow keys there too: across to the father and back.
    await chooseInIndex(chosen.person);
    await until(async () => (await rootName()) === chosen.person.display_name, "the person's chart in the classic look");
    await focus(".tree-chart-svg [aria-current=true]");
    await arrowsReach([[Key.ARROW_RIGHT, chosen.father.display_name]]);
    await screenshot(app.driver, "people_chart_classic");
    await arrowsReach([[Key.ARROW_LEFT, chosen.person.display_name]]);
  });
}
