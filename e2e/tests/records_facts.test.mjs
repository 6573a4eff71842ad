// A person's facts entered by keys in a tree made from royal92: checked dates and places, a new
// fact, and the question a birth before the mother's asks.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { birthOf, haveRoyal92, royal92, useRoyalApp, yearOf } from "../records_support.mjs";
import { pressOnDisplay, screenshot, until } from "../support.mjs";

if (!haveRoyal92) {
  test("fact entry", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const { app, chosen, run, keys, chord, personNow, textOf, valueOf, fieldReads, focus, enter, showPerson } = useRoyalApp("records-facts");

  test("a fact's date and place are checked as they are entered", async () => {
    await showPerson();
    await focus(".person-facts-list button", "Add fact");
    await keys(Key.ENTER);
    await until(() => run("return document.querySelector('dialog[open] input[aria-label=\"Find fact type\"]') === document.activeElement"), "the Add Fact dialog");
    await keys("Occupation");
    await until(() => run("return [...document.querySelectorAll('dialog[open] tbody tr')].map((row) => row.textContent).join('|') === 'OccupationIndividual'"), "Occupation found");
    await keys(Key.ENTER);
    await until(async () => (await textOf(".facts-panel-title")) === "Occupation", "the new Occupation fact in the panel");

    const year = yearOf(birthOf(await personNow()).date_raw) + 30;
    await enter("Occupation date", ` 4 dec ${year} `);
    await fieldReads("Occupation date", `04 Dec ${year}`, "the date in its display form");
    const occupation = async () => (await personNow()).facts.find((fact) => fact.tag === "OCCU");
    await until(async () => (await occupation())?.date_raw?.includes(String(year)), "the date saved");

    await enter("Occupation date", "31 Feb 1900");
    await until(
      async () => (await textOf(".facts-panel .entry-error"))?.startsWith('"31 Feb 1900" is not a valid calendar date. Enter a date as'),
      "the refusal of 31 Feb",
    );
    assert.ok((await occupation()).date_raw.includes(String(year)));
    await focus("[aria-label='Occupation date']");
    await keys(Key.ESCAPE);

    await enter("Occupation place", " Copenhagen ,Denmark ");
    await fieldReads("Occupation place", "Copenhagen, Denmark", "the place normalised");
    await until(async () => (await occupation()).place === "Copenhagen, Denmark", "the place saved");
    await enter("Occupation place", "Atlantis");
    await until(async () => (await textOf(".facts-panel .entry-unrecognized")) === "? Place not recognized", "Atlantis not recognised");
    await screenshot(app.driver, "records_fact_modern");
  });

  test("a birth before the mother's asks first; Save Anyway saves it and Ctrl+Z undoes it", async () => {
    await showPerson();
    const stored = birthOf(await personNow());
    const shown = await run("return [...document.querySelectorAll('.person-facts-list button')].find((button) => button.textContent.startsWith('Birth')).textContent");
    await focus(".person-facts-list button", "Birth");
    await keys(Key.ENTER);
    await until(async () => (await textOf(".facts-panel-title")) === "Birth", "the birth in the panel");
    const before = await valueOf("Birth date");
    const early = String(chosen.motherBorn - 1);
    const ask = async () => {
      await enter("Birth date", early);
      await until(() => run("return document.querySelector('dialog[open]')?.textContent.includes('Check this date') ?? false"), "Check this date");
    };
    await ask();
    await screenshot(app.driver, "records_check_date");
    await chord(Key.SHIFT, Key.TAB);
    await keys(Key.ENTER);
    await fieldReads("Birth date", before, "Cancel putting the date back");
    assert.equal(birthOf(await personNow()).date_raw, stored.date_raw);

    await ask();
    await keys(Key.ENTER);
    await until(async () => birthOf(await personNow()).date_raw === early, "Save Anyway saving the date");
    // Ctrl+Z belongs to the text field while one has the focus.
    await focus(".person-facts-list button", "Birth");
    pressOnDisplay(app, "ctrl+z");
    await until(async () => birthOf(await personNow()).date_raw === stored.date_raw, "Ctrl+Z undoing the birth date");
    assert.ok(shown.startsWith("Birth"));
  });
}
