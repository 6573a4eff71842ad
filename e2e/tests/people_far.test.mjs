// The far end of a large tree's list of people (royal92, some three thousand): End loads the
// pages down to the last person, and a person chosen in the palette far down the list is shown
// marked and in view.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { importedTree, invokeValue, pressOnDisplay, screenshot, showWorkspace, treeShown, until, useAppOn } from "../support.mjs";

const projectRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const testdata = process.env.KIVORA_TESTDATA || path.join(projectRoot, "../shared/testdata");
const royal92 = path.join(testdata, "gedcom", "misc", "royal92.ged");

if (!existsSync(royal92)) {
  test("the far end of royal92's people", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const home = mkdtempSync(path.join(tmpdir(), "kivora-people-far-"));
  const tree = path.join(home, "Royal.kvr");
  // The imported tree is the newest recent one, so the program reopens it as it starts.
  const app = useAppOn(home, () => importedTree({ home, tree, gedcom: royal92 }), { ready: (app) => treeShown(app, "Royal") });

  // The list's cursor and marked rows, and whether each lies wholly inside the list's view.
  const listState = (driver) =>
    driver.executeScript(`
      const list = document.querySelector("[role=listbox][aria-label=People]");
      if (!list) return null;
      const view = list.getBoundingClientRect();
      const row = (element) => {
        if (!element) return null;
        const box = element.getBoundingClientRect();
        return { text: element.querySelector(".people-row-name").textContent, at: Number(element.getAttribute("aria-posinset")),
                 of: Number(element.getAttribute("aria-setsize")), inView: box.top >= view.top - 0.5 && box.bottom <= view.bottom + 0.5 };
      };
      return { cursor: row(list.querySelector(".virtual-row.cursor")), selected: row(list.querySelector(".virtual-row.selected")) };`);

  async function listShows(driver, what, check) {
    let last;
    try {
      return await until(async () => {
        last = await listState(driver);
        return last && check(last) ? last : null;
      }, what);
    } catch (failure) {
      throw new Error(`${failure.message}; the list shows ${JSON.stringify(last)}`);
    }
  }

  // The list's family order shows each name with its last word first.
  const inList = (name) => {
    const words = name.trim().split(/\s+/).filter(Boolean);
    return words.length < 2 ? (words[0] ?? "(unnamed)") : `${words.at(-1)}, ${words.slice(0, -1).join(" ")}`;
  };
  const countPeople = async (driver) => (await invokeValue(driver, "tree_info", {})).stats.persons;

  test("End on the list of people reaches the last person, in view under the cursor", async () => {
    const { driver } = app;
    const total = await countPeople(driver);
    assert.ok(total > 2500, `royal92 has ${total} people`);
    await showWorkspace(app, "people", "ctrl+2");
    // The tree opens on its first person, wherever the list has them.
    await listShows(driver, "the first person marked", (now) => now.selected !== null);
    await driver.executeScript("document.querySelector('[role=listbox][aria-label=People]').focus()");
    await driver.actions().sendKeys(Key.END).perform();
    const [last] = await invokeValue(driver, "list_persons", { query: "", limit: 1, offset: total - 1, sort: "family" });
    const shown = await listShows(driver, "the last person under the cursor", (now) => now.cursor?.at === total);
    await screenshot(driver, "people_far_end");
    assert.deepEqual(shown.cursor, { text: inList(last.display_name), at: total, of: total, inView: true });
  });

  test("a person chosen in the palette far down the list is marked and in view", async () => {
    const { driver } = app;
    const total = await countPeople(driver);
    await driver.actions().sendKeys(Key.HOME).perform();
    await listShows(driver, "the cursor back at the top", (now) => now.cursor?.at === 1);
    // Far down: in the last page of the list, whose rows were not loaded when the tree opened.
    const tail = await invokeValue(driver, "list_persons", { query: "", limit: 30, offset: total - 30, sort: "family" });
    const far = tail.find((person) => /^[A-Za-z]+ [A-Za-z ]+$/.test(person.display_name));
    await until(async () => {
      if (await driver.executeScript("return document.querySelector(\"dialog[open][aria-label='Command palette']\") !== null")) return true;
      pressOnDisplay(app, "ctrl+k");
      return false;
    }, "the command palette");
    await driver.actions().sendKeys(far.display_name).perform();
    let rows;
    try {
      await until(async () => {
        rows = await driver.executeScript(
          "return [...document.querySelectorAll('.command-palette-row')].map((row) => [row.textContent, row.classList.contains('active')])",
        );
        return rows[0]?.[1] && rows[0][0].startsWith(far.display_name);
      }, `${far.display_name} in the palette`);
    } catch (failure) {
      throw new Error(`${failure.message}; it shows ${JSON.stringify(rows)}`);
    }
    await driver.actions().sendKeys(Key.ENTER).perform();
    const shown = await listShows(driver, "the chosen person marked", (now) => now.selected?.text === inList(far.display_name));
    await screenshot(driver, "people_far_chosen");
    assert.equal(shown.selected.inView, true, JSON.stringify(shown));
  });
}
