// What the record-entry tests share: a program on a tree made from royal92, a person of it whose
// mother's birth year is known, and the keys that reach the person's fields.
import { existsSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Key } from "selenium-webdriver";
import { importedTree, invokeValue, pressOnDisplay, treeShown, until, useAppOn } from "./support.mjs";

const projectRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const testdata = process.env.KIVORA_TESTDATA || path.join(projectRoot, "../shared/testdata");
export const royal92 = path.join(testdata, "gedcom", "misc", "royal92.ged");
export const haveRoyal92 = existsSync(royal92);
// A picture of one pixel.
const PNG = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==", "base64");

export const yearOf = (text) => {
  const match = /\d{3,4}(?!\d)/.exec(text ?? "");
  return match ? Number(match[0]) : undefined;
};

export function birthOf(detail) {
  return detail.facts.find((fact) => fact.tag === "BIRT" && fact.preferred) ?? detail.facts.find((fact) => fact.tag === "BIRT");
}

// The program on a fresh tree made from royal92, and the helpers that drive it. `otherTrees`
// names further trees made from royal92 first, so that they are among the recent trees.
export function useRoyalApp(name, { otherTrees = [] } = {}) {
  const home = mkdtempSync(path.join(tmpdir(), `kivora-${name}-`));
  const tree = path.join(home, "Royal.kvr");
  const picture = path.join(home, "portrait.png");
  writeFileSync(picture, PNG);
  const makeTrees = async () => {
    for (const other of otherTrees) await importedTree({ home, tree: path.join(home, `${other}.kvr`), gedcom: royal92 });
    await importedTree({ home, tree, gedcom: royal92 });
  };
  const app = useAppOn(home, makeTrees, { ready: (app) => treeShown(app, "Royal") });
  const chosen = {};

  const run = (script, ...args) => app.driver.executeScript(script, ...args);
  const keys = (...sequence) => app.driver.actions().sendKeys(...sequence).perform();
  // A key pressed with a modifier held, as WebDriver's actions take it.
  const chord = (modifier, key) => app.driver.actions().keyDown(modifier).sendKeys(key).keyUp(modifier).perform();
  const personNow = () => invokeValue(app.driver, "get_person", { id: chosen.person.id });
  const textOf = (selector) => run("return document.querySelector(arguments[0])?.textContent ?? null", selector);
  const valueOf = (label) => run("return document.querySelector(`[aria-label='${arguments[0]}']`)?.value ?? null", label);

  // Focuses a control by what it reads, as a reader's jump would.
  async function focus(selector, text) {
    await until(
      () =>
        run(
          `const found = [...document.querySelectorAll(arguments[0])].find((element) => arguments[1] === null || element.textContent.trim().startsWith(arguments[1]));
           found?.focus();
           return found !== undefined && document.activeElement === found;`,
          selector,
          text ?? null,
        ),
      `${selector} ${text ?? ""}`,
    );
  }

  // Waits until the field labelled `label` holds `wanted`, naming what it held when it never does.
  async function fieldReads(label, wanted, what) {
    let last;
    try {
      await until(async () => (last = await valueOf(label)) === wanted, what);
    } catch (failure) {
      const said = await run("return [...document.querySelectorAll('.facts-panel [role=alert], .facts-panel [role=status]')].map((line) => line.textContent)");
      throw new Error(`${failure.message}; it holds ${JSON.stringify(last)}, the panel says ${JSON.stringify(said)}`);
    }
  }

  // Types into the field labelled `label` over what it holds, then leaves it with Tab.
  async function enter(label, text, leave = Key.TAB) {
    await focus(`[aria-label='${label}']`);
    await chord(Key.CONTROL, "a");
    await keys(text, leave);
  }

  // A person of royal92 with a dated birth whose mother's birth year is known.
  async function choosePerson() {
    const people = await invokeValue(app.driver, "list_persons", { query: "", limit: 300, offset: 0 });
    for (const summary of people.filter((candidate) => /^[A-Za-z]+ [A-Za-z ]+$/.test(candidate.display_name))) {
      const detail = await invokeValue(app.driver, "get_person", { id: summary.id });
      const mother = detail.parents.find((parent) => parent.person.sex === "Female" && yearOf(parent.person.birth));
      const birth = birthOf(detail);
      if (mother && birth && yearOf(birth.date_raw) > yearOf(mother.person.birth) + 15) return [summary, yearOf(mother.person.birth)];
    }
    throw new Error("no person with a mother of known birth in royal92");
  }

  async function selectInPalette(name) {
    await until(async () => {
      if (await run("return document.querySelector(\"dialog[open][aria-label='Command palette']\") !== null")) return true;
      pressOnDisplay(app, "ctrl+k");
      return false;
    }, "the command palette");
    await keys(name);
    await until(
      () => run("const row = document.querySelector('.command-palette-row.active'); return row !== null && row.textContent.startsWith(arguments[0])", name),
      `${name} in the palette`,
    );
    await keys(Key.ENTER);
  }

  async function showPeople() {
    // The content area names its workspace in both looks.
    await until(async () => {
      if (await run("return document.querySelector('.content')?.getAttribute('aria-label') === 'people workspace'")) return true;
      pressOnDisplay(app, "ctrl+2");
      return false;
    }, "the people workspace");
  }

  async function showPerson() {
    await showPeople();
    if (!chosen.person) [chosen.person, chosen.motherBorn] = await choosePerson();
    await selectInPalette(chosen.person.display_name);
    await until(() => textOf(".person-facts"), "the person's facts beside the list");
  }

  // Opens the menu of the button `selector` names by keys and takes its entry `label`.
  async function fromMenu(selector, label) {
    await focus(selector);
    await keys(Key.ENTER);
    await until(() => run("return document.activeElement?.getAttribute('role') === 'menuitem'"), `the menu of ${selector}`);
    await until(async () => {
      if ((await run("return document.activeElement?.textContent")) === label) return true;
      await keys(Key.ARROW_DOWN);
      return false;
    }, `${label} in the menu`);
    await keys(Key.ENTER);
  }

  return { app, picture, chosen, run, keys, chord, personNow, textOf, valueOf, fieldReads, focus, enter, fromMenu, selectInPalette, showPeople, showPerson };
}
