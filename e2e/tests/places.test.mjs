// The Places workspace on a tree made from royal92: the list and its hierarchy, a jurisdiction's
// usage, the place panel's pin and coordinate checks, merging with undo and unmerge, deleting an
// unused place, Resolve All Place Names, and locating the unmapped places offline.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { haveRoyal92, royal92, useRoyalApp } from "../records_support.mjs";
import { checkPage, fromPalette, invokeValue, pressButton, pressOnDisplay, screenshot, showWorkspace, until } from "../support.mjs";

if (!haveRoyal92) {
  test("the Places workspace", { skip: `no test data at ${royal92}` }, () => {});
} else {
  const { app, run, keys, textOf } = useRoyalApp("places");
  const places = () => invokeValue(app.driver, "list_places", { limit: 10000 });
  const pageText = () => run("return document.querySelector('.places-workspace')?.textContent ?? ''");
  const listCount = () => textOf(".places-list-pane .pane-tools");

  const clickOn = (selector, text) => pressButton(app.driver, selector, text);

  // Focuses the form's field by its label and types over what it holds.
  async function typeInto(label, text) {
    await until(
      () =>
        run(
          `const field = [...document.querySelectorAll('.place-form .field')].find((f) => f.querySelector('.field-label').textContent === arguments[0])?.querySelector('input, textarea');
           field?.focus();
           return field !== undefined && document.activeElement === field;`,
          label,
        ),
      `the ${label} field`,
    );
    await app.driver.actions().keyDown(Key.CONTROL).sendKeys("a").keyUp(Key.CONTROL).perform();
    await keys(Key.BACK_SPACE);
    if (text !== "") await keys(text);
  }

  async function selectPlace(name) {
    await until(async () => {
      await run("const find = document.querySelector('.places-find'); find.focus(); find.select();");
      await keys(name);
      return run("return document.querySelectorAll('.places-list .virtual-row').length > 0");
    }, `${name} listed`);
    await clickOn(".places-list .place-row-name", name);
    await until(async () => (await textOf(".place-details h3")) === name, `${name} in the panel`);
  }

  test("lists every place of the tree, with a pin for each one imported with coordinates", async () => {
    await showWorkspace(app, "places", "ctrl+3");
    const all = await places();
    assert.ok(all.length > 500, `royal92 has ${all.length} places`);
    await until(async () => (await listCount()) === `${all.length} places`, "the count of places");
    // The workspace may locate and save places by itself meanwhile, so the tree is read again
    // for each look at the count.
    await until(async () => {
      const now = await places();
      const mapped = now.filter((place) => place.latitude !== null && place.longitude !== null).length;
      return (await textOf(".places-map-pane .pane-tools")) === `${now.length} places, ${mapped} on the map`;
    }, "the mapped count");
    await screenshot(app.driver, "places_modern");
    await checkPage(app);
  });

  test("a country chosen in the hierarchy is a jurisdiction with the usage of the places within", async () => {
    await run("const find = document.querySelector('.places-find'); find.focus(); find.select();");
    await keys(Key.BACK_SPACE);
    // Keys first: the view's radio button takes Space.
    await until(() => run("const radio = [...document.querySelectorAll('.places-view-mode label')].find((l) => l.textContent === 'Hierarchy').querySelector('input'); radio.focus(); return document.activeElement === radio"), "the Hierarchy choice");
    await keys(Key.SPACE);
    await until(() => run("return document.querySelector('.place-node') !== null"), "the hierarchy's nodes");
    // A country no place record stands for: choosing it shows the places within.
    const parts = (place) => (place.hierarchy.length > 0 ? place.hierarchy : place.name.split(",")).map((part) => part.trim()).filter(Boolean);
    const all = await places();
    const records = new Set(all.map((place) => parts(place).join(",").toLowerCase()));
    const counts = new Map();
    for (const place of all) {
      const country = parts(place).at(-1)?.toLowerCase();
      if (country && parts(place).length > 1 && !records.has(country)) counts.set(country, (counts.get(country) ?? 0) + 1);
    }
    const [country] = [...counts].sort((a, b) => b[1] - a[1])[0];
    await run("const find = document.querySelector('.places-find'); find.focus(); find.select();");
    await keys(country);
    await until(
      () =>
        run(
          `const row = [...document.querySelectorAll(".places-list .place-node .place-row-name")].find((name) => name.textContent.toLowerCase() === arguments[0]);
           row?.click();
           return row !== undefined;`,
          country,
        ),
      `the country ${country}`,
    );
    const heading = await until(async () => {
      const text = await textOf(".place-jurisdiction-count");
      return text?.match(/^Jurisdiction · (\d+) place records within$/) ? text : null;
    }, "the jurisdiction's count");
    assert.ok(Number(heading.match(/\d+/)[0]) > 1, heading);
    await until(() => run("return document.querySelectorAll('.place-usage-group').length > 0"), "the usage of the places within");
    await clickOn(".places-view-mode label", "Flat list");
    await run("const find = document.querySelector('.places-find'); find.focus(); find.select();");
    await keys(Key.BACK_SPACE);
  });

  test("the panel checks coordinates, and a pin set on the map is saved", async () => {
    const target = (await places()).find((place) => place.latitude === null && !place.name.includes(","));
    await selectPlace(target.name);
    await typeInto("Longitude", "");
    await typeInto("Latitude", "51.5");
    await clickOn(".place-form button", "Save place");
    await until(async () => (await textOf(".place-form [role=alert]")) === "Enter both coordinates, or leave both blank.", "the coordinates refused");
    await typeInto("Latitude", "");

    await clickOn(".place-form button", "Set pin on map");
    // Near a corner, where the fitted view leaves no pin to catch the click.
    const map = await app.driver.findElement({ css: "[aria-label='Map of tree places']" });
    const { width, height } = await map.getRect();
    await app.driver.actions().move({ origin: map, x: Math.round(-width / 2 + 30), y: Math.round(height / 2 - 30) }).click().perform();
    await until(() => run("return document.querySelector('.place-details').textContent.includes('Coordinates updated. Save place to keep them')"), "the coordinates from the map");
    await clickOn(".place-form button", "Save place");
    await until(async () => (await places()).find((place) => place.id === target.id).latitude !== null, "the pin saved");
    // Placing on and off again leaves the map clipped to its pane.
    assert.equal(await run("return getComputedStyle(document.querySelector(\"[aria-label='Map of tree places']\")).overflow"), "hidden");
    await screenshot(app.driver, "places_panel_modern");
  });

  test("two places merged, Ctrl+Z, then unmerged from the history; an unused place deleted", async () => {
    const all = await places();
    const [keep, duplicate] = all.filter((place) => !place.name.includes(",")).slice(-2);
    await selectPlace(keep.name);
    await run(
      `const select = document.querySelector("[aria-label='Duplicate place']");
       Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, String(arguments[0]));
       select.dispatchEvent(new Event("change", { bubbles: true }));`,
      duplicate.id,
    );
    await clickOn(".place-merge button", "Merge selected duplicate");
    await until(async () => (await listCount()) === `${all.length - 1} places`, "one place fewer");
    await run("document.activeElement?.blur()");
    await until(async () => {
      if ((await places()).length === all.length) return true;
      pressOnDisplay(app, "ctrl+z");
      await new Promise((resolve) => setTimeout(resolve, 500));
      return false;
    }, "the merge undone");

    await selectPlace(keep.name);
    await run(
      `const select = document.querySelector("[aria-label='Duplicate place']");
       Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, String(arguments[0]));
       select.dispatchEvent(new Event("change", { bubbles: true }));`,
      duplicate.id,
    );
    await clickOn(".place-merge button", "Merge selected duplicate");
    await until(async () => (await places()).length === all.length - 1, "merged again");
    await until(() => run("return document.querySelector(\"[aria-label='Merge'] option:nth-child(2)\") !== null"), "the merge in the history");
    await run(
      `const select = document.querySelector("[aria-label='Merge']");
       Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, select.options[1].value);
       select.dispatchEvent(new Event("change", { bubbles: true }));`,
    );
    await clickOn(".places-merges button", "Unmerge places");
    await until(async () => (await places()).length === all.length, "the places unmerged");

    await until(() => run("const field = document.querySelector(\"[aria-label='New place']\"); field.focus(); return document.activeElement === field"), "the new place field");
    await keys("Nowhere Testplace", Key.ENTER);
    await until(async () => (await textOf(".place-details h3")) === "Nowhere Testplace", "the new place selected");
    await clickOn(".places-list-pane button", "Delete place");
    await until(() => run("return document.querySelector('dialog[open]')?.textContent.includes('Delete Nowhere Testplace? Undo restores this record.') ?? false"), "the delete question");
    await clickOn("dialog[open] button", "Delete place");
    await until(async () => !(await places()).some((place) => place.name === "Nowhere Testplace"), "the place deleted");
  });

  test("Resolve All Place Names… applies two accepted rows", async () => {
    await fromPalette(app, "Resolve All Place Names…");
    await until(() => run("return document.querySelectorAll('.resolve-places-table tbody tr').length > 1"), "the proposals");
    await run("[...document.querySelectorAll('.resolve-places-table tbody input[aria-label^=Accept]')].filter((box) => !box.disabled).slice(0, 2).forEach((box) => box.click())");
    await clickOn("dialog[open] button", "Apply accepted proposals");
    await until(() => run("return document.body.textContent.includes('Resolved 2 place names. Historical labels preserved.')"), "the resolved names");
  });

  test("locating the unmapped places offline ends with its sentence", async () => {
    await showWorkspace(app, "places", "ctrl+3");
    await run("const find = document.querySelector('.places-find'); find.focus(); find.select();");
    await keys(Key.BACK_SPACE);
    const unmapped = (await places()).filter((place) => place.latitude === null).length;
    await clickOn(".places-list-pane button", "Locate ");
    // A run through every unmapped place of the tree takes longer than one wait.
    const deadline = Date.now() + 10 * 60 * 1000;
    const status = () => run("return document.querySelector('.places-list-pane p.hint[role=status]')?.textContent ?? ''");
    let summary;
    while (!(summary = await status()).startsWith("Located ")) {
      if (Date.now() > deadline) throw new Error(`the run did not end; it shows ${await textOf(".places-locating")}`);
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
    assert.match(summary, /^Located \d+ places? automatically\./);
    const located = Number(summary.match(/\d+/)[0]);
    assert.ok(located > 0 && located <= unmapped, summary);
    await until(async () => (await places()).filter((place) => place.latitude === null).length === unmapped - located, "the located places saved");
    await until(() => run("return [...document.querySelectorAll('.place-row-status')].some((row) => row.textContent.startsWith('Located · '))"), "located rows");
    assert.ok((await pageText()).length > 0);
    await fromPalette(app, "Classic Interface");
    await until(() => run("return document.querySelector('.places-find')?.placeholder === 'Find place'"), "the classic look");
    // Out to the whole world, zoomed out until the map goes no further.
    await until(
      () => run("const out = document.querySelector('.leaflet-control-zoom-out'); if (out.classList.contains('leaflet-disabled')) return true; out.click(); return false;"),
      "the whole world",
    );
    await screenshot(app.driver, "places_classic");
    await checkPage(app);
  });
}
