// What is attached to a person, entered by keys in a tree made from royal92: a marked-up note
// that outlives a restart, a web link, a linked picture, a task, and a historical event.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { haveRoyal92, royal92, useRoyalApp } from "../records_support.mjs";
import { answerFileDialog, screenshot, until } from "../support.mjs";

if (!haveRoyal92) {
  test("attachment entry", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const { app, picture, run, keys, chord, personNow, textOf, valueOf, focus, enter, selectInPalette, showPeople, showPerson } = useRoyalApp("records-attachments");

  test("a note bolded with Ctrl+B outlives a restart", async () => {
    await showPerson();
    await focus("textarea[aria-label='New person note']");
    await keys("Seen at court ");
    await chord(Key.CONTROL, "b");
    await keys("twice", Key.TAB);
    const saved = async () => (await personNow()).notes.find((note) => note.text === "Seen at court **twice**");
    await until(saved, "the note saved");
    assert.equal((await saved()).format, "markup");
    await app.restart();
    await showPerson();
    await until(() => run("return [...document.querySelectorAll('.note-editor textarea')].some((area) => area.value === 'Seen at court **twice**')"), "the note after the restart");
  });

  test("a web link, a picture and a task, each in its tab", async () => {
    await showPerson();
    const tab = async (label, reads) => {
      await focus("[role=tab]", label);
      await keys(Key.ENTER);
      if (reads) await until(async () => (await run("return [...document.querySelectorAll('.person-attachments [role=tab]')].map((tab) => tab.textContent)")).includes(reads), reads);
    };
    await tab("Web Links");
    await enter("New web link name", "Archive");
    await enter("New web link address", "ftp://archive.example.org/royal", Key.ENTER);
    await until(() => run("const go = [...document.querySelectorAll('.web-links-table button')].find((button) => button.textContent === 'Go'); return go?.disabled === true"), "Go disabled for ftp");

    await tab("Media");
    await focus(".person-media button", "New…");
    await keys(Key.ENTER);
    await answerFileDialog(app, picture);
    await until(async () => (await valueOf("Media file path")) === picture, "the chosen file in the path field");
    await focus(".person-media button", "Link");
    await keys(Key.ENTER);
    await tab("Media", "Media (1)");

    await tab("Tasks");
    await enter("New task", "Find the coronation roll", Key.ENTER);
    await until(() => run("return document.querySelector(\"input[aria-label='Done: Find the coronation roll']\") !== null"), "the task listed");
    await focus("input[aria-label='Done: Find the coronation roll']");
    await keys(Key.SPACE);
    await until(async () => (await textOf(".task-show-completed")) === "Show completed (1)", "Show completed (1)");
    await screenshot(app.driver, "records_attachments_modern");
  });

  test("Manage Historical Events adds an event and hides it", async () => {
    await selectInPalette("Manage Historical Events");
    const dialog = "dialog[open] .historical-events-actions button";
    await focus(dialog, "New…");
    await keys(Key.ENTER);
    await until(() => run("return document.querySelector('dialog[open] .historical-event-form input') === document.activeElement"), "the event editor");
    await keys("Town charter", Key.TAB, "1911", Key.ENTER);
    await until(async () => (await textOf("dialog[open] [role=status]")) === "Saved historical event “Town charter”.", "the saved event reported");
    await focus(dialog, "Hide from Timelines");
    await keys(Key.ENTER);
    await until(
      () => run("return [...document.querySelectorAll('dialog[open] tbody tr')].some((row) => row.textContent === '1911Town charterHidden')"),
      "the event hidden",
    );
    await screenshot(app.driver, "records_events_modern");
    await keys(Key.ESCAPE);
  });

  test("the record editors in the classic look", async () => {
    await run("localStorage.setItem('kivora-preferences', JSON.stringify({ 'general.interface': 'classic' }))");
    await app.driver.navigate().refresh();
    await until(() => run("return document.documentElement.dataset.interface === 'classic'"), "the classic look");
    // The tree opens on its first person.
    await showPeople();
    await until(() => textOf(".facts-panel"), "the facts panel");
    await screenshot(app.driver, "records_classic");
  });
}
