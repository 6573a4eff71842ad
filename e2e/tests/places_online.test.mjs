// The place panel's online search at a stand-in place-search service on this machine: the
// program trusts the service's certificate for 127.0.0.1 under automation, the page takes its
// address from the test, and a match found online is used and saved.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { fromPalette, importedTree, invokeValue, pressButton, screenshot, showWorkspace, treeShown, until, useAppOn, writeGeneratedGedcom } from "../support.mjs";

const certificates = mkdtempSync(join(tmpdir(), "kivora-place-search-"));
after(() => rmSync(certificates, { recursive: true, force: true }));
const key = join(certificates, "key.pem");
const certificate = join(certificates, "cert.pem");
const made = spawnSync(
  "openssl",
  ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certificate, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
  { encoding: "utf8" },
);
if (made.status !== 0) throw new Error(`openssl could not make the test certificate: ${made.stderr}`);

// Answers every query with one town named as the query's first part.
const asked = [];
const server = createServer({ key: readFileSync(key), cert: readFileSync(certificate) }, (request, response) => {
  const query = new URL(request.url, "https://127.0.0.1").searchParams.get("q") ?? "";
  asked.push(query);
  const name = query.split(",")[0].trim();
  response.writeHead(200, { "Content-Type": "application/geo+json", "Access-Control-Allow-Origin": "kivora://localhost" });
  response.end(
    JSON.stringify({
      type: "FeatureCollection",
      features: [{ type: "Feature", geometry: { type: "Point", coordinates: [-3.5, 52.25] }, properties: { name, country: "Wales", countrycode: "gb" } }],
    }),
  );
});
await new Promise((listening) => server.listen(0, "127.0.0.1", listening));
const origin = `https://127.0.0.1:${server.address().port}`;
const endpoint = `${origin}/search`;
after(() => server.close());

const home = mkdtempSync(join(tmpdir(), "kivora-places-online-"));
// Two places: one the built-in index does not know, and one imported with its coordinates.
const gedcom = join(home, "online.ged");
writeGeneratedGedcom(gedcom, 2, (id) =>
  id === 1
    ? ["1 NAME Ann /Jones/", "1 BIRT", "2 PLAC Llanfair Nowhere"]
    : ["1 NAME Bob /Jones/", "1 BIRT", "2 PLAC Greenwich Observatory", "3 MAP", "4 LATI N51.4769", "4 LONG W0.0005"],
);
const app = useAppOn(
  home,
  () => importedTree({ home, tree: join(home, "Online.kvr"), gedcom }),
  { args: [`--test-place-search=${endpoint}`, `--test-certificate=${certificate}`], ready: (app) => treeShown(app, "Online") },
);
before(() => {
  app.admittedOrigins = [origin];
});

const run = (script, ...args) => app.driver.executeScript(script, ...args);
const clickOn = (selector, text) => pressButton(app.driver, selector, text);

test("Search online for this place shows its notice, and a match found online is used and saved", async () => {
  await run("window.__KIVORA_PLACE_SEARCH__ = arguments[0]", endpoint);
  await showWorkspace(app, "places", "ctrl+3");
  // The place imported with MAP, LATI and LONG is a pin.
  await until(() => run("return [...document.querySelectorAll('.place-pin')].map((pin) => pin.getAttribute('title')).join() === 'Greenwich Observatory'"), "the imported pin");
  await pressButton(app.driver, ".place-row-name", "Llanfair Nowhere");
  await until(() => run("return document.querySelector('.place-details h3')?.textContent === 'Llanfair Nowhere'"), "the place in the panel");
  await until(
    () => run("return document.querySelector('.place-online-once')?.textContent.includes('This sends the place\\'s name to the online place-search service this once.') ?? false"),
    "the offer to search online once",
  );
  await clickOn(".place-online-once button", "Search online for this place");
  await until(() => run("return document.querySelector('.place-result')?.textContent.includes('Possible match, not saved: Llanfair Nowhere, Wales.') ?? false"), "the match found online");
  assert.deepEqual(asked, ["Llanfair Nowhere"]);
  await clickOn(".place-result button", "Use this location");
  await until(() => run("return document.querySelector('.place-details').textContent.includes('Using coordinates for Llanfair Nowhere, Wales.')"), "the match used");
  await clickOn(".place-form button", "Save place");
  const saved = await until(async () => {
    const place = (await invokeValue(app.driver, "list_places", { limit: 10000 })).find((entry) => entry.name === "Llanfair Nowhere");
    return place.latitude !== null ? place : null;
  }, "the place saved");
  assert.deepEqual([saved.latitude, saved.longitude, saved.country_code], [52.25, -3.5, "GB"]);
  await screenshot(app.driver, "places_online");
});

test("Find other candidates in Resolve All Place Names searches online once, and the candidate is applied", async () => {
  await fromPalette(app, "Resolve All Place Names…");
  // The row of the place the built-in index does not know.
  const row = "[...document.querySelectorAll('.resolve-places-table tbody tr')].find((tr) => tr.cells[1].textContent.startsWith('Llanfair Nowhere'))";
  const pressInRow = (text) =>
    until(() => run(`const button = [...(${row})?.querySelectorAll('button') ?? []].find((b) => b.textContent.trim() === arguments[0] && !b.disabled); button?.click(); return Boolean(button);`, text), `the row's ${text}`);
  await pressInRow("Find other candidates");
  await pressInRow("Find location");
  await until(() => run(`return (${row}).textContent.includes('Not found offline.')`), "nothing found offline");
  // The panel's search asked the service for this name already; the answer is kept.
  await pressInRow("Search online once");
  await until(() => run(`return [...(${row}).querySelectorAll('.location-hit span')].some((hit) => hit.textContent.startsWith('Llanfair Nowhere'))`), "the candidate found online");
  await until(() => run(`const hit = (${row}).querySelector('.location-hit'); hit?.click(); return Boolean(hit);`), "the candidate chosen");
  await until(() => run(`return (${row}).cells[3].textContent.startsWith('Llanfair Nowhere, Wales')`), "the candidate proposed");
  await until(() => run(`const box = (${row}).querySelector('input[aria-label^=Accept]'); if (!box.checked) box.click(); return box.checked;`), "the row accepted");
  await pressButton(app.driver, "dialog[open] button", "Apply accepted proposals");
  await until(() => run("return document.body.textContent.includes('Resolved 1 place names. Historical labels preserved.')"), "the name resolved");
  const resolved = (await invokeValue(app.driver, "place_resolution_preview", {})).find((entry) => entry.original === "Llanfair Nowhere");
  assert.equal(resolved.current.standardized_name, "Llanfair Nowhere, Wales");
});
