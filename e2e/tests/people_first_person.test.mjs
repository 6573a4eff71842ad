// The first person of an empty tree in the classic look, by keys: the People workspace shows the
// new person form, which asks for a name before anything is made and then creates and selects
// the person.
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { fromPalette, invokeValue, pressOnDisplay, screenshot, treeShown, until, useAppOn } from "../support.mjs";

const home = mkdtempSync(join(tmpdir(), "kivora-first-person-"));
const tree = join(home, "Empty.kvr");

// The tree is the newest recent one, so the program reopens it as it starts.
const app = useAppOn(
  home,
  async (driver) => {
    await invokeValue(driver, "new_tree", { path: tree });
    await invokeValue(driver, "close_tree", {});
  },
  { ready: (app) => treeShown(app, "Empty") },
);

test("an empty tree starts with the new person form", async () => {
  const run = (script, ...args) => app.driver.executeScript(script, ...args);
  const keys = (...sequence) => app.driver.actions().sendKeys(...sequence).perform();
  await fromPalette(app, "Classic Interface");
  await until(() => run("return document.documentElement.dataset.interface === 'classic'"), "the classic look");
  await until(async () => {
    if (await run("return document.querySelector('.content')?.getAttribute('aria-label') === 'people workspace'")) return true;
    pressOnDisplay(app, "ctrl+2");
    return false;
  }, "the people workspace");
  const field = (label) => `[...document.querySelectorAll("form[aria-label='New person'] label")].find((each) => each.firstChild.textContent === ${JSON.stringify(label)})?.querySelector("input")`;
  await until(() => run(`const input = ${field("Given name")}; input?.focus(); return input !== undefined && document.activeElement === input;`), "the given name field focused");
  await keys(Key.ENTER);
  await until(() => run("return document.querySelector(\"form[aria-label='New person'] [role=alert]\")?.textContent.includes('Enter at least a given name or a surname.') ?? false"), "the name asked for");
  assert.deepEqual(await invokeValue(app.driver, "list_persons", { query: "", limit: 5, offset: 0 }), []);
  await screenshot(app.driver, "people_first_person_classic");

  await keys("Ada", Key.TAB, "Okafor", Key.ENTER);
  await until(() => run("return document.querySelector(\"input[aria-label='Person name']\")?.value === 'Ada Okafor'"), "the new person chosen");
  assert.equal(await run("return document.querySelector(\"form[aria-label='New person']\")"), null);
  const [person] = await invokeValue(app.driver, "list_persons", { query: "", limit: 5, offset: 0 });
  const { names } = await invokeValue(app.driver, "get_person", { id: person.id });
  assert.deepEqual([names[0].given, names[0].surname], ["Ada", "Okafor"]);
});
