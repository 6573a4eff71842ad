// The command palette and the place map in the real program under Xvfb, on a tree of 100,000
// people and 500 places with coordinates: a keystroke's filtered list to the next frame (with the
// window's own entries, and padded to 500 as the program allows under WebDriver), the
// people listed after the last key, the first map drawn after the Places tab is clicked, and a
// pan and a zoom by the wheel to the next frame.
// `node bench/topbar.mjs` with KIVORA_BINARY naming the program; KIVORA_BENCH_PEOPLE people
// (default 100000). It is a script, not a test: no timing is asserted.
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { importedTree, pressOnDisplay, startSettledOn, timesSummary, writeGeneratedGedcom } from "../support.mjs";

const people = Number(process.env.KIVORA_BENCH_PEOPLE ?? 100000);
const places = 500;
const rounds = 10;
// The page global that pads the palette in a window driven by WebDriver.
const TEST_PADDING_GLOBAL = "__KIVORA_PALETTE_ENTRIES__";
const home = mkdtempSync(join(tmpdir(), "kivora-bench-topbar-"));
const tree = join(home, "Big.kvr");
const gedcom = join(home, "big.ged");

// Every person named and born in one of the places.
function writeGedcom() {
  const birth = (id) => ["1 BIRT", `2 DATE ${1700 + (id % 300)}`, `2 PLAC Town${id % places}`];
  writeGeneratedGedcom(gedcom, people, (id) => [`1 NAME Person${id} /Surname${id % 997}/`, ...birth(id)]);
}

// Each place at its own point of the globe, saved from the page in one go.
function placeEveryPlace(driver) {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const { invoke } = window.__KIVORA__;
    (async () => {
      for (const [index, place] of (await invoke("list_places", {})).entries()) {
        const input = { ...place, latitude: ((index * 7) % 120) - 60 + 0.5, longitude: ((index * 13) % 340) - 170 + 0.25 };
        await invoke("save_place", { input });
      }
    })().then(() => done(null), (error) => done(String(error)));`);
}

async function makeTree() {
  writeGedcom();
  const more = async (driver) => {
    const failure = await placeEveryPlace(driver);
    if (failure) throw new Error(`save_place: ${failure}`);
  };
  await importedTree({ home, tree, gedcom, more });
}

// Notes the time of each input in the palette's search box, so a wait can count from the last,
// how long the page's own handling of it took (React draws the list within the event), and when
// the frame showing it was painted: a message posted from that frame's animation callback is
// delivered once the frame is done, with no WebDriver round trip in the figure.
const WATCH_INPUT = `
  window.__lastInput = 0;
  window.__handled = [];
  window.__painted = [];
  document.addEventListener("input", () => { window.__lastInput = performance.now(); }, true);
  window.addEventListener("input", () => {
    const input = window.__lastInput;
    window.__handled.push(performance.now() - input);
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => window.__painted.push(performance.now() - input);
      channel.port2.postMessage(null);
    });
  });`;

async function openPalette(app) {
  const { driver } = app;
  for (let tries = 0; tries < 50; tries += 1) {
    if (await driver.executeScript("return document.querySelector(\"dialog[open][aria-label='Command palette']\") !== null")) return;
    pressOnDisplay(app, "ctrl+k");
    await driver.sleep(100);
  }
  throw new Error("the palette did not open");
}

// Waits frame by frame for `ready` (a page expression) and gives the time since the last input.
function sinceLastInput(driver, ready) {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const look = () => (${ready}) ? requestAnimationFrame(() => done(performance.now() - window.__lastInput)) : requestAnimationFrame(look);
    look();`);
}

async function peopleTimes(app) {
  const { driver } = app;
  const times = [];
  for (let round = 0; round < rounds; round += 1) {
    await openPalette(app);
    await driver.actions().sendKeys(`Surname${100 + round}`).perform();
    times.push(await sinceLastInput(driver, "document.querySelector('.command-palette-row.person') !== null"));
    await driver.actions().sendKeys(Key.ESCAPE).perform();
  }
  return times;
}

// One key more in the box, from its input event to the next frame with the list filtered, with
// the palette's entries padded to `padded` (none: the window's own).
async function keystrokeTimes(app, padded) {
  const { driver } = app;
  await driver.executeScript(`window.${TEST_PADDING_GLOBAL} = arguments[0];`, padded ?? null);
  await openPalette(app);
  // The list draws only the rows in view; each row knows how many there are.
  const entries = await driver.executeScript("return Number(document.querySelector('.command-palette-row').getAttribute('aria-setsize'))");
  const times = [];
  for (let round = 0; round < rounds; round += 1) {
    await driver.actions().sendKeys(round % 2 === 0 ? "e" : Key.BACK_SPACE).perform();
    times.push(await sinceLastInput(driver, "true"));
  }
  await driver.actions().sendKeys(Key.ESCAPE).perform();
  await driver.executeScript(`delete window.${TEST_PADDING_GLOBAL};`);
  const [handled, painted] = await driver.executeScript(
    "return [window.__handled.slice(-arguments[0]), window.__painted.slice(-arguments[0])]",
    rounds,
  );
  return { entries, times, handled, painted };
}

// Clicks the Places tab and waits for the land of the base map; gives the time and the pins.
function firstMap(driver) {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const started = performance.now();
    [...document.querySelectorAll(".ws-tab")].find((tab) => tab.textContent.includes("Places")).click();
    const look = () => Number(document.querySelector(".offline-base-map")?.dataset.land) > 0
      ? requestAnimationFrame(() => done([performance.now() - started, document.querySelectorAll(".place-pin").length]))
      : requestAnimationFrame(look);
    look();`);
}

// A wheel turn over the map (with Ctrl, a zoom) to the first frame after the map's elements
// have changed.
function wheelTimes(driver, ctrlKey) {
  return driver.executeAsyncScript(
    `const [ctrlKey, rounds, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
     const view = document.querySelector("[aria-label='Map of tree places']");
     const box = view.getBoundingClientRect();
     const times = [];
     const next = () => {
       if (times.length === rounds) return done(times);
       setTimeout(() => {
         let started;
         const moved = new MutationObserver(() => {
           moved.disconnect();
           requestAnimationFrame(() => { times.push(performance.now() - started); next(); });
         });
         moved.observe(view, { subtree: true, attributes: true, childList: true });
         const deltaY = (times.length % 2 === 0 ? 1 : -1) * (ctrlKey ? 25 : 120);
         started = performance.now();
         view.dispatchEvent(new WheelEvent("wheel", { deltaY, deltaX: ctrlKey ? 0 : 40, ctrlKey, bubbles: true, cancelable: true,
           clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 }));
       }, 300);
     };
     next();`,
    ctrlKey,
    rounds,
  );
}

try {
  await makeTree();
  const app = await startSettledOn({ home, tree, scriptTimeout: 5 * 60 * 1000 });
  try {
    const { driver } = app;
    await driver.executeScript(WATCH_INPUT);
    const keystrokes = await keystrokeTimes(app);
    const padded = await keystrokeTimes(app, 500);
    const found = await peopleTimes(app);
    const [map, pins] = await firstMap(driver);
    await driver.sleep(1000);
    const pans = await wheelTimes(driver, false);
    const zooms = await wheelTimes(driver, true);
    console.log(
      `palette keystroke, ${keystrokes.entries} entries: the list filtered and drawn in the page ${timesSummary(keystrokes.handled)} ` +
        `(target < 8 ms); painted after the input ${timesSummary(keystrokes.painted)}; the next frame seen through WebDriver ${timesSummary(keystrokes.times)}`,
    );
    console.log(
      `palette keystroke, ${padded.entries} entries (padded): the list filtered and drawn in the page ${timesSummary(padded.handled)} ` +
        `(target < 8 ms); painted after the input ${timesSummary(padded.painted)}; the next frame seen through WebDriver ${timesSummary(padded.times)}`,
    );
    console.log(`palette people after the last key, ${people} people: ${timesSummary(found)} (target < 250 ms, 140 ms of it the wait)`);
    console.log(`first map, click to the frame with the land drawn: ${map.toFixed(0)} ms with ${pins} pins (target < 500 ms)`);
    console.log(`map pan by the wheel to the next frame: ${timesSummary(pans)}; zoom by Ctrl+wheel: ${timesSummary(zooms)} (target < 50 ms)`);
    console.log(`load ${loadavg()[0].toFixed(1)}`);
  } finally {
    await app.stop();
  }
} finally {
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}
