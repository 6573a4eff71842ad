// The Sources workspace on a tree made from the torture test TGC551, by keys: the sources grouped
// by their repository, a find with ↓, a citation's supported facts rated, its detail saved on
// leaving the field and undone, its wording left as generated, its deletion asked with the count,
// a person's name linked through the person search, the source manager refusing to delete a used
// source and replacing it, and the user information written as the exported file's submitter.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { Key } from "selenium-webdriver";
import { fromPalette, importedTree, invokeValue, pressOnDisplay, screenshot, showWorkspace, tabTo, treeShown, until, useAppOn } from "../support.mjs";

const projectRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const testdata = process.env.KIVORA_TESTDATA || path.join(projectRoot, "../shared/testdata");
const gedcom = path.join(testdata, "gedcom", "torture55", "TGC551.ged");
const HOLDER = "Family History Library";

if (!existsSync(gedcom)) {
  test("sources workspace", { skip: `no test data at ${gedcom}` }, () => {});
} else {
  const home = mkdtempSync(path.join(tmpdir(), "kivora-sources-"));
  const tree = path.join(home, "Torture.kvr");
  const app = useAppOn(home, () => importedTree({ home, tree, gedcom }), { args: [tree], ready: (app) => treeShown(app, "Torture") });
  const run = (script, ...args) => app.driver.executeScript(script, ...args);
  const keys = (...sequence) => app.driver.actions().sendKeys(...sequence).perform();
  const chord = (modifier, key) => app.driver.actions().keyDown(modifier).sendKeys(key).keyUp(modifier).perform();
  const chosenSource = () => run("return document.querySelector('.sources-list .source-row[aria-pressed=true]')?.textContent ?? null");
  const focus = (selector, text) =>
    until(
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
  const fieldIn = (scope) => `[...document.querySelectorAll('${scope} label')].find((item) => item.querySelector('.field-label')?.textContent === arguments[0])?.querySelector(arguments[1])`;
  const FIELD = fieldIn(".citation-pane");
  const focusField = (label, tag, scope = ".citation-pane") =>
    until(
      () =>
        run(
          `const found = ${fieldIn(scope)}; found?.focus(); return found !== undefined && document.activeElement === found`,
          label,
          tag,
        ),
      `the ${label} field`,
    );
  // The panes that run past the window's edge or scroll sideways: none, whatever a title's length.
  const overflowing = () =>
    run(`return [...document.querySelectorAll('.sources-workspace > .pane')]
      .filter((pane) => pane.getBoundingClientRect().right > document.documentElement.clientWidth || pane.scrollWidth > pane.clientWidth)
      .map((pane) => pane.className)`);
  const storedCitation = async (sourceId, id) => (await invokeValue(app.driver, "source_citations", { sourceId })).find((row) => row.id === id);

  // A citation that supports one fact only, with its source.
  async function citationOnOneFact() {
    for (const source of await invokeValue(app.driver, "list_master_sources", {})) {
      for (const row of await invokeValue(app.driver, "source_citations", { sourceId: source.id })) {
        const usage = await invokeValue(app.driver, "citation_usage", { id: row.id });
        if (row.link_count === 1 && usage.length === 1 && usage[0].kind === "fact") return { source, row, usage: usage[0] };
      }
    }
    throw new Error("no citation on one fact in TGC551");
  }

  test("sources by repository, a rated fact, a detail saved and undone, a wording left generated", async () => {
    await showWorkspace(app, "sources", "ctrl+5");
    const count = (await invokeValue(app.driver, "list_master_sources", {})).length;
    await until(() => run("return document.querySelectorAll('.sources-list .source-row').length === arguments[0]", count), "every source listed");
    assert.deepEqual(await run("return [...document.querySelectorAll('.source-group h4')].map((title) => title.textContent)"), [HOLDER, "No repository"]);
    const first = await chosenSource();
    assert.ok(first.startsWith("Everything You Every Wanted"), first);
    await focus("input[aria-label='Find sources']");
    await keys("GEDCOM", Key.ARROW_DOWN);
    await until(async () => (await chosenSource())?.startsWith("All I Know About GEDCOM"), "↓ moving to the next matching source");
    await keys(Key.ARROW_UP);
    await until(async () => (await chosenSource()) === first, "↑ moving back");
    await screenshot(app.driver, "sources_workspace_modern");

    const { source, row, usage } = await citationOnOneFact();
    await focus("input[aria-label='Find sources']");
    await chord(Key.CONTROL, "a");
    await keys(source.title.slice(0, 12));
    await focus(".sources-list .source-row", source.title.trim().slice(0, 12));
    await keys(Key.ENTER);
    await focus(`.citations-list li[data-id='${row.id}'] .citation-row`);
    await keys(Key.ENTER);
    await until(() => run("return document.querySelectorAll('.citation-supports .support-row').length === 1"), "the one fact it supports");
    await focus(".citation-supports select");
    await keys("Questionable");
    await until(async () => (await invokeValue(app.driver, "citation_usage", { id: row.id }))[0]?.certainty === 1, "link_citation storing certainty 1");
    await until(() => run("return document.querySelector('.citation-supports .citation-stars')?.dataset.lit === '2'"), "two of four stars");
    assert.equal(usage.kind, "fact");

    const before = row.page_number ?? null;
    await focusField("Citation detail", "input");
    await chord(Key.CONTROL, "a");
    await keys("Folio 9", Key.TAB);
    await until(async () => (await storedCitation(source.id, row.id))?.page_number === "Folio 9", "the detail saved on leaving it");
    // Out of the text fields, whose own undo would take the key.
    await focus(`.citations-list li[data-id='${row.id}'] .citation-row`);
    pressOnDisplay(app, "ctrl+z");
    await until(async () => ((await storedCitation(source.id, row.id))?.page_number ?? null) === before, "Ctrl+Z restoring the detail");
    await until(() => run(`return ${FIELD}?.value === arguments[2]`, "Citation detail", "input", before ?? ""), "the field showing the restored detail");

    await focusField("Web address", "input");
    await chord(Key.CONTROL, "a");
    await keys("https://records.example.org/t551", Key.ENTER);
    await until(async () => (await storedCitation(source.id, row.id))?.web_address === "https://records.example.org/t551", "the web address saved");
    await focus(".citation-pane input[aria-label='Include web address in reference note']");
    await keys(Key.SPACE);
    await until(async () => (await storedCitation(source.id, row.id))?.include_web === true, "the include switch saved");

    const generated = await until(
      () => run("const text = document.querySelector('.citation-note-text')?.textContent; return text?.includes(arguments[0]) ? text : null", "https://records.example.org/t551"),
      "the generated note with the included address",
    );
    await focusField("Reference note wording", "textarea");
    await chord(Key.CONTROL, "a");
    // Its line breaks (the fixture's continued lines) typed as Enter.
    await keys(...`  ${generated} `.split("\n").flatMap((line, index) => (index === 0 ? [line] : [Key.ENTER, line])), Key.TAB);
    await until(() => run("return document.activeElement?.tagName !== 'TEXTAREA'"), "the wording left");
    assert.equal((await storedCitation(source.id, row.id))?.reference_note ?? null, null);
    await screenshot(app.driver, "sources_citation_pane_modern");
    assert.deepEqual(await overflowing(), []);

    await run("window.__asked = []; window.confirm = (text) => { window.__asked.push(text); return false; }");
    await focus(".citations-list-pane .pane-tools button", "Delete");
    await keys(Key.ENTER);
    await until(() => run("return window.__asked.length === 1"), "the delete question");
    assert.deepEqual(await run("return window.__asked"), ["Delete this source citation? It is attached to 1 fact. You can undo this with Ctrl+Z."]);
    assert.ok(await storedCitation(source.id, row.id), "the citation kept when the question is declined");

    // Link to fact… through the person search: the fact it supports is offered disabled, the
    // person's name is linked.
    const query = usage.person_name.split(/\s+/).find((word) => word.length >= 3);
    const found = await invokeValue(app.driver, "list_persons", { query, limit: 200, offset: 0, sort: "family" });
    const at = found.findIndex((item) => item.id === usage.person_id);
    assert.ok(at >= 0, `${usage.person_name} found by "${query}"`);
    await focus(".citation-detail-pane button", "Link to fact…");
    await keys(Key.ENTER);
    await focus("dialog[open].link-fact-dialog input[type=search]");
    await keys(query);
    const person = `dialog[open] .link-fact-people li:nth-child(${at + 1}) button`;
    // The whole query's people, not those of a part of it typed.
    const names = found.map((item) => item.display_name.trim() || "(unnamed)");
    await until(
      () => run("const rows = [...document.querySelectorAll('dialog[open] .link-fact-people li')]; return rows.length === arguments[0].length && rows.every((li, i) => li.textContent.startsWith(arguments[0][i]))", names),
      "the people found",
    );
    await focus(person);
    await keys(Key.ENTER);
    await until(() => run("return document.querySelectorAll('dialog[open] .link-fact-targets button:disabled').length === 1"), "the supported fact offered disabled");
    await focus("dialog[open] .link-fact-targets button", "Name");
    await keys(Key.ENTER);
    await focus("dialog[open].link-fact-dialog button", "OK");
    await keys(Key.ENTER);
    await until(async () => (await invokeValue(app.driver, "citation_usage", { id: row.id })).some((item) => item.kind === "person" && item.id === usage.person_id), "the name linked");
    await until(() => run("return document.querySelectorAll('.citation-supports .support-row').length === 2"), "both listed as supported");
  });

  test("the source manager refuses a used source and replaces it", async () => {
    await fromPalette(app, "Manage Sources…");
    const manager = "dialog[open].record-manager";
    const count = (await invokeValue(app.driver, "list_master_sources", {})).length;
    await until(() => run("return document.querySelectorAll(arguments[0] + ' .record-manager-list li').length === arguments[1]", manager, count), "every source in the manager");
    await focus(`${manager} input[type=search]`);
    await keys("all i");
    await until(() => run("return document.querySelector(arguments[0] + ' .record-manager-list [aria-pressed=true]')?.textContent.startsWith('All I Know')", manager), "Find: choosing the source");
    const sources = await invokeValue(app.driver, "list_master_sources", {});
    const used = sources.find((item) => item.title.startsWith("All I Know"));
    const other = sources.find((item) => item.title.startsWith("Everything"));
    const citations = (await invokeValue(app.driver, "source_citations", { sourceId: used.id })).length;
    assert.ok(citations > 0);
    await run("window.__asked = []; window.confirm = (text) => { window.__asked.push(text); return true; }");
    await focus(`${manager} .record-manager-actions button`, "Delete");
    await keys(Key.ENTER);
    const refusal = `${used.title} is used by ${citations} source citation${citations === 1 ? "" : "s"}.`;
    await until(() => run("return document.querySelector(arguments[0] + ' [role=alert]')?.textContent.startsWith(arguments[1])", manager, refusal), "the refusal");
    assert.deepEqual(await run("return window.__asked"), []);
    await screenshot(app.driver, "sources_manager_modern");

    await focus(`${manager} .record-manager-actions button`, "Replace…");
    await keys(Key.ENTER);
    await focus("dialog[open].replace-dialog button", "Replace");
    await keys(Key.ENTER);
    await until(async () => (await invokeValue(app.driver, "list_master_sources", {})).length === count - 1, "the replaced source gone");
    const moved = await invokeValue(app.driver, "source_citations", { sourceId: other.id });
    assert.ok(moved.length >= citations, "its citations moved to the other source");
    await keys(Key.ESCAPE);
  });

  test("User Information… is written as the next export's submitter", async () => {
    await fromPalette(app, "User Information…");
    const dialog = "dialog[open]";
    await until(async () => (await run("return document.querySelector('dialog[open] .dialog-title')?.textContent")) === "User Information", "the User Information dialog");
    await until(() => run("return document.querySelector('dialog[open] input')?.disabled === false"), "the stored details read");
    await focusField("Name", "input", dialog);
    await keys("Ann Lee", Key.TAB, "12 Mill Lane, York", Key.TAB, Key.TAB, "ann@example.org", Key.ENTER);
    await until(async () => JSON.parse((await invokeValue(app.driver, "ui_setting_get", { name: "user.info" })) ?? "{}").name === "Ann Lee", "the details stored");

    const exported = path.join(home, "submitter.ged");
    await fromPalette(app, "Export GEDCOM…");
    await until(async () => (await run("return document.querySelector('dialog[open] .dialog-title')?.textContent")) === "Export GEDCOM", "the Export GEDCOM dialog");
    await tabTo(app.driver, (now) => now.tag === "input" && now.label.startsWith("New output file"));
    await chord(Key.CONTROL, "a");
    await keys(exported, Key.ENTER);
    await until(() => run("return document.querySelector('dialog[open]')?.textContent.includes('Exported ')"), "the export's sentence");
    const records = readFileSync(exported, "utf8").split(/\r?\n(?=0 )/);
    const pointer = /^1 SUBM (@[^@]+@)$/m.exec(records[0])?.[1];
    const submitter = records.find((record) => record.startsWith(`0 ${pointer} SUBM`));
    assert.ok(submitter, `the header's submitter ${pointer}`);
    assert.match(submitter, /^1 NAME Ann Lee\r?$/m);
    assert.match(submitter, /^1 EMAIL ann@example\.org\r?$/m);
    await keys(Key.ESCAPE);
    await until(() => run("return document.querySelector('dialog[open]') === null"), "the dialog closed");
  });

  test("the workspace in the classic look", async () => {
    await run("localStorage.setItem('kivora-preferences', JSON.stringify({ 'general.interface': 'classic' }))");
    await app.driver.navigate().refresh();
    await until(() => run("return document.documentElement.dataset.interface === 'classic'"), "the classic look");
    await until(async () => {
      if (await run("return document.querySelector('.sources-workspace.classic .unlinked-row')?.textContent === '[Unlinked]'")) return true;
      pressOnDisplay(app, "ctrl+5");
      return false;
    }, "the classic Sources workspace");
    assert.equal(await run("return document.querySelectorAll('.sources-workspace .source-group').length"), 0);
    // The grid lists the first source's citations, each with its count of links.
    const [shown] = await invokeValue(app.driver, "list_master_sources", {});
    const cited = await invokeValue(app.driver, "source_citations", { sourceId: shown.id });
    const gridRows = "return [...document.querySelectorAll('.citations-grid tbody tr[data-id]')].map((tr) => [Number(tr.dataset.id), tr.querySelector('.citation-grid-links').textContent])";
    const expected = cited.map((row) => [row.id, String(row.link_count ?? 0)]);
    await until(async () => JSON.stringify(await run(gridRows)) === JSON.stringify(expected), "the grid listing the source's citations");
    assert.deepEqual(await run("return [...document.querySelectorAll('.citations-grid th')].map((th) => th.textContent)"), ["Has media", "Source citations", "Links"]);
    await screenshot(app.driver, "sources_citation_grid_classic");

    // The Links tab of a citation that supports something lists each record it supports.
    const linked = cited.find((row) => (row.link_count ?? 0) > 0);
    assert.ok(linked, `a linked citation of ${shown.title}`);
    const usage = await invokeValue(app.driver, "citation_usage", { id: linked.id });
    await focus(`.citations-grid tr[data-id='${linked.id}'] .citation-row`);
    await keys(Key.ENTER);
    await until(() => run("return document.querySelector('.citations-grid tr[aria-selected=true]')?.dataset.id === arguments[0]", String(linked.id)), "the citation chosen");
    await until(() => run("return document.querySelector('[role=tab][aria-selected=true]')?.textContent === 'Links' && document.querySelectorAll('.citation-links-grid tbody tr').length === arguments[0]", usage.length), "its Links tab");
    const people = usage.map((row) => (row.person_sort_name || row.person_name || "").trim() || "(unassigned)");
    assert.deepEqual(await run("return [...document.querySelectorAll('.citation-links-grid tbody tr td:first-child')].map((td) => td.textContent)"), people);
    await screenshot(app.driver, "sources_links_tab_classic");

    await focus("[role=tab]", "Citation");
    await keys(Key.ENTER);
    await until(() => run("return document.querySelector('.citation-pane') !== null"), "the chosen citation's fields");
    assert.deepEqual(await overflowing(), []);
    await screenshot(app.driver, "sources_workspace_classic");
  });

}
