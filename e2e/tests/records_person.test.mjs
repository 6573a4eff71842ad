// A person's own records, entered by keys in a tree made from royal92: the identity form, the
// timeline, a task opened in its editor, the Edit Person dialog's media list, and the portrait
// in the classic banner.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { haveRoyal92, royal92, useRoyalApp } from "../records_support.mjs";
import { answerFileDialog, fromPalette, invokeValue, screenshot, until } from "../support.mjs";

if (!haveRoyal92) {
  test("person records", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const { app, picture, chosen, run, keys, chord, personNow, textOf, focus, enter, showPerson } = useRoyalApp("records-person");

  const tabReads = (selector, reads) =>
    until(async () => (await run(`return [...document.querySelectorAll(arguments[0])].map((tab) => tab.textContent)`, selector)).includes(reads), reads);

  test("the identity form saves a nickname and an alternate name together", async () => {
    await showPerson();
    await focus(".person-facts-list button", "Name");
    await keys(Key.ENTER);
    await enter("Primary name nickname", "Bertie");
    await until(async () => (await textOf(".identity-form [role=status]")) === "Unsaved changes", "Unsaved changes");
    await focus(".identity-form button", "Add alternate name");
    await keys(Key.ENTER);
    await enter("Alternate name 1 given", "Albert");
    await focus(".identity-form button", "Save identity");
    await keys(Key.ENTER);
    await until(async () => {
      const { names } = await personNow();
      return names.length === 2 && names[0].nickname === "Bertie" && names[1].given === "Albert" && names[0].preferred;
    }, "the identity saved");
    await until(async () => (await textOf(".identity-form [role=status]")) === null, "nothing left unsaved");
  });

  test("the timeline draws the person's dated facts", async () => {
    await showPerson();
    await focus("[role=tab]", "Timeline");
    await keys(Key.ENTER);
    const dated = (await personNow()).facts.filter((fact) => (fact.date?.display ?? fact.date_raw ?? "").trim() !== "").length;
    await until(async () => (await run("return document.querySelectorAll('.timeline-table tbody tr:not(.timeline-historical)').length")) === dated, `${dated} dated facts in the table`);
    assert.ok((await run("return document.querySelectorAll('.timeline-dot').length")) > 0);
    await focus(".timeline-dot");
    await keys(Key.ENTER);
    await until(() => run("return document.querySelector('.timeline-chosen') !== null"), "the chosen event's row");
    await screenshot(app.driver, "records_timeline_modern");
    await focus("[role=tab]", "Facts");
    await keys(Key.ENTER);
  });

  test("a task opens in its editor from the Tasks tab", async () => {
    await showPerson();
    await focus(".person-attachments [role=tab]", "Tasks");
    await keys(Key.ENTER);
    await enter("New task", "Read the parish register", Key.ENTER);
    await focus("button[aria-label='Edit task: Read the parish register']");
    await keys(Key.ENTER);
    await until(() => run("return document.querySelector('dialog[open]')?.textContent.includes('Edit research task') ?? false"), "the task editor");
    await chord(Key.CONTROL, "a");
    await keys("Read the parish register of 1700");
    await focus("dialog[open] button", "Save task");
    await keys(Key.ENTER);
    await until(async () => {
      const tasks = await invokeValue(app.driver, "list_tasks", { filter: { target: { kind: "person", id: chosen.person.id } } });
      return tasks.some((task) => task.text === "Read the parish register of 1700");
    }, "the task saved from its editor");
    await until(() => run("return document.querySelector('dialog[open]') === null"), "the editor closed");
  });

  test("Edit Person links a file in its Media tab", async () => {
    await showPerson();
    await fromPalette(app, "Edit Person…");
    await until(() => run("return document.querySelector('dialog[open] .edit-record-table') !== null"), "the Edit Person dialog");
    await focus("dialog[open] [role=tab]", "Media");
    await keys(Key.ENTER);
    await focus("dialog[open] .media-attachments button", "New…");
    await keys(Key.ENTER);
    await answerFileDialog(app, picture);
    await until(() => run("return document.querySelector(\"dialog[open] input[aria-label='Media file for this person']\")?.value === arguments[0]", picture), "the chosen file");
    await focus("dialog[open] .media-attachments button", "Link");
    await keys(Key.ENTER);
    await tabReads("dialog[open] [role=tab]", "Media 1");
    await screenshot(app.driver, "records_edit_person_modern");
    await keys(Key.ESCAPE);
    await until(() => run("return document.querySelector('dialog[open]') === null"), "the dialog closed");
  });

  test("the classic banner shows the portrait", async () => {
    const [media] = await invokeValue(app.driver, "media_for", { target: { kind: "person", id: chosen.person.id } });
    await invokeValue(app.driver, "set_person_portrait", { personId: chosen.person.id, mediaId: media.id });
    await showPerson();
    await fromPalette(app, "Classic Interface");
    await until(() => run("return document.documentElement.dataset.interface === 'classic'"), "the classic look");
    await until(() => run("const picture = document.querySelector('.facts-panel-banner img.person-portrait'); return picture !== null && picture.complete && picture.naturalWidth > 0"), "the portrait drawn");
    await screenshot(app.driver, "records_person_classic");
  });
}
