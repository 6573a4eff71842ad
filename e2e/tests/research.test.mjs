// The Research Tasks workspace on a tree made from royal92, in both looks: a task added for the
// current person, found by its scope and words, completed, and a research tag created and
// attached to the person; the classic Plan's Tasks tab lists the same task.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { haveRoyal92, royal92, useRoyalApp } from "../records_support.mjs";
import { fromPalette, invokeValue, pressOnDisplay, screenshot, showWorkspace, until } from "../support.mjs";

const TASK = "Find the coronation register";
const TAG = "Brick wall";

if (!haveRoyal92) {
  test("the Research Tasks workspace", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const { app, run, keys, focus } = useRoyalApp("research");
  const workspace = ".research-workspace";

  // A list of the workspace chosen as a select's change would (WebDriver has no keys for it).
  const choose = (label, value) =>
    run(
      `const field = [...document.querySelectorAll(arguments[2] + ' label.field')].find((one) => one.querySelector('.field-label')?.textContent === arguments[0]).querySelector('select');
       field.focus(); field.value = arguments[1]; field.dispatchEvent(new Event('change', { bubbles: true }));`,
      label,
      value,
      workspace,
    );
  const rows = () =>
    run(`return [...document.querySelectorAll(arguments[0] + ' tbody tr')].map((row) => [...row.querySelectorAll('td')].map((cell) => cell.textContent))`, workspace);
  const taskRow = async () => (await rows()).find((cells) => cells[1].startsWith(TASK));
  // The task's row once its record is read: rows come before their records' titles.
  const taskRowFor = (name) =>
    until(async () => {
      const cells = await taskRow();
      return cells?.[2] === name && cells;
    }, `the task for ${name}`);
  const tagButtons = () => run(`return [...document.querySelectorAll(arguments[0] + ' .research-tag')].map((tag) => tag.textContent)`, workspace);
  const typeInto = async (selector, text) => {
    await focus(selector);
    await keys(text, Key.ENTER);
  };

  // The current person as the workspace names them: its person scope, "Tasks for …".
  async function currentPerson() {
    const scope = await until(
      () => run(`return document.querySelector(arguments[0] + " option[value=person]")?.textContent ?? null`, workspace),
      "the current person's scope",
    );
    return scope.replace(/^Tasks for /, "");
  }

  test("a task for the current person: added, found, completed; a tag created and attached (modern)", async () => {
    await fromPalette(app, "Research Tasks & Tags…");
    await until(() => run("return document.querySelector('.content')?.dataset.workspace === 'research'"), "the Research Tasks workspace");
    const name = await currentPerson();
    await choose("Show", "person");
    await until(async () => (await run(`return document.querySelector(arguments[0])?.textContent ?? ''`, workspace)).includes("No research tasks yet."), "an empty list");
    await focus(`${workspace} .task-empty button`, "Add a task");
    await keys(Key.ENTER);
    await until(async () => (await run(`return document.querySelector(arguments[0] + ' .add-task-form .hint')?.textContent ?? ''`, workspace)) === `Linked to ${name}. Task edits and completion can be undone.`, "the form linked to the person");
    await typeInto(`${workspace} .add-task-form input[type=text]`, TASK);
    const added = await taskRowFor(name);
    assert.deepEqual(added.slice(1, 5), [TASK, name, "Normal", "No due date"]);
    const [stored] = await invokeValue(app.driver, "list_tasks", { filter: { complete: false } });
    assert.equal(stored.text, TASK);
    assert.equal(stored.target.kind, "person");

    // The Plan's home page lists it among the open tasks, with its record.
    await showWorkspace(app, "plan", "ctrl+1");
    await until(
      () => run("return [...document.querySelectorAll('section[aria-label=Research] .plan-task-list li')].some((item) => item.textContent.includes(arguments[0]) && item.textContent.includes(arguments[1]))", TASK, name),
      "the task on the Plan's home page",
    );
    await screenshot(app.driver, "research-plan-modern");
    await fromPalette(app, "Research Tasks & Tags…");
    await until(() => run("return document.querySelector('.content')?.dataset.workspace === 'research'"), "the Research Tasks workspace again");

    // Words narrow the list; another scope leaves the task out.
    await typeInto(`${workspace} .task-filters input[type=search]`, "coronation");
    await until(async () => (await rows()).length === 1, "the task found by a word");
    await keys(" nowhere");
    await until(async () => (await run(`return document.querySelector(arguments[0])?.textContent ?? ''`, workspace)).includes("No tasks match these filters."), "no task for other words");
    await run(`const field = document.querySelector(arguments[0] + ' .task-filters input[type=search]'); field.select();`, workspace);
    await keys(Key.BACK_SPACE);
    await choose("Show", "tree");
    await until(async () => (await taskRow()) === undefined && (await run(`return document.querySelector(arguments[0])?.textContent ?? ''`, workspace)).includes("No tasks match"), "no tree-wide task");
    await choose("Show", "person");
    await until(taskRow, "the person's task again");

    // Ticked by the keyboard, it leaves the open tasks and is among the completed ones.
    await focus(`${workspace} input[aria-label='Done: ${TASK}']`);
    await keys(Key.SPACE);
    await until(async () => (await taskRow()) === undefined, "the completed task gone from the open ones");
    await choose("Status", "done");
    await until(taskRow, "the task among the completed ones");
    const [done] = await invokeValue(app.driver, "list_tasks", { filter: { complete: true } });
    assert.equal(done.id, stored.id);

    await typeInto(`${workspace} input[aria-label='New tag name']`, TAG);
    await until(
      () => run(`return [...document.querySelectorAll(arguments[0] + " [role=group][aria-label^='Attached to'] .research-tag")].map((tag) => tag.textContent).includes(arguments[1])`, workspace, TAG),
      "the new tag attached",
    );
    const tags = await invokeValue(app.driver, "tags_for", { target: stored.target });
    assert.deepEqual(tags.map((tag) => tag.name), [TAG]);
    await screenshot(app.driver, "research-modern");
  });

  // The classic look has no palette: the workspace opens from the Tools menu, five menus right
  // of the first, its second entry. GTK takes the keys only once the window has the focus, so
  // they go again every few polls until the workspace shows.
  async function researchFromToolsMenu() {
    let polls = 0;
    await until(async () => {
      if (await run(`return document.querySelector(arguments[0]) !== null`, workspace)) return true;
      if (polls++ % 10 === 0) pressOnDisplay(app, "Escape", "F10", ...Array(5).fill("Right"), "Down", "Down", "Return");
      return false;
    }, "the Research Tasks workspace from the Tools menu");
  }

  test("the completed task and the ticked tag in the classic look, and on the Plan's Tasks tab", async () => {
    await run("localStorage.setItem('kivora-preferences', JSON.stringify({ 'general.interface': 'classic' }))");
    await app.driver.navigate().refresh();
    await until(() => run("return document.documentElement.dataset.interface === 'classic'"), "the classic look");
    await researchFromToolsMenu();
    await until(async () => (await tagButtons()).includes(`✓ ${TAG}`), "the tag ticked for the person");
    const name = await currentPerson();
    await choose("Status", "done");
    const row = await taskRowFor(name);
    assert.match(row[3], /^Normal · No due date$/);
    await screenshot(app.driver, "research-classic");

    await until(async () => {
      if (await run("return document.querySelector('.plan-classic') !== null")) return true;
      pressOnDisplay(app, "ctrl+1");
      return false;
    }, "the classic Plan");
    // Current Tree is the open tree's tab; its Tasks tab shows the completed ones once asked.
    await until(
      () =>
        run(`[...document.querySelectorAll('.plan-classic [role=tab]')].find((tab) => tab.textContent === 'Current Tree' && tab.getAttribute('aria-selected') !== 'true')?.click();
             const field = [...document.querySelectorAll('.plan-home label.field')].find((one) => one.querySelector('.field-label')?.textContent === 'Status')?.querySelector('select');
             if (!field) return false;
             if (field.value !== 'done') { field.value = 'done'; field.dispatchEvent(new Event('change', { bubbles: true })); }
             return true;`),
      "the Plan's Tasks tab",
    );
    await until(
      () => run("return [...document.querySelectorAll('.plan-home tbody tr td:nth-child(2)')].some((cell) => cell.textContent === arguments[0])", TASK),
      "the task on the Plan's Tasks tab",
    );
    await screenshot(app.driver, "research-plan-classic");

    // The other tab starts, opens or restores a tree; the restore panel leaves the keys alone.
    await run("[...document.querySelectorAll('.plan-classic [role=tab]')].find((tab) => tab.textContent === 'New Tree').click()");
    await until(() => run("return document.querySelector('.plan-classic h2')?.textContent === 'Local family tree' && document.querySelector('.plan-classic .workflow-panel input') !== null"), "the New Tree tab with the restore panel");
    assert.equal(await run("return document.activeElement?.closest('.workflow-panel') ?? null"), null);
    await screenshot(app.driver, "research-plan-classic-new-tree");
  });
}
