// The Places workspace in the real program under Xvfb, on a tree of 10,000 places: the list
// painted after its reply, a keystroke in the find field (the page's handling and the paint
// after it), the hierarchy built and painted, an offline lookup's hits after Enter, and locating
// 1,000 places offline. Each timed step the worst of 20.
// `node bench/places.mjs` in `e2e/` with KIVORA_BINARY naming the program; KIVORA_BENCH_PLACES
// places (default 10000). It is a script, not a test: no timing is asserted.
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { importedTree, keystrokeTimes, pressOnDisplay, startSettledOn, TIMED_TO_FRAME, timesSummary, TYPE_INTO, until, writeGeneratedGedcom } from "../support.mjs";

const places = Number(process.env.KIVORA_BENCH_PLACES ?? 10000);
const located = Math.min(1000, places);
const rounds = 20;
const home = mkdtempSync(join(tmpdir(), "kivora-bench-places-"));
const tree = join(home, "Places.kvr");
const gedcom = join(home, "places.ged");
const COUNTRIES = ["England", "France", "Germany", "Italy", "Spain", "Poland", "Norway", "Ireland"];

// In the page: `timed` and `typeInto`.
const TIMED = `${TIMED_TO_FRAME}${TYPE_INTO}`;

function timedInPage(driver, body, ...args) {
  return driver.executeAsyncScript(`${TIMED}\nconst done = arguments[arguments.length - 1];\n${body}`, ...args);
}

async function main() {
  writeGeneratedGedcom(gedcom, places, (id) => ["1 NAME Person /Places/", "1 BIRT", `2 PLAC Town${id}, County${id % 97}, ${COUNTRIES[id % COUNTRIES.length]}`]);
  await importedTree({ home, tree, gedcom });
  const app = await startSettledOn({ home, tree, scriptTimeout: 600000 });
  const { driver } = app;
  try {
    // The workspace opened: the time from the list's reply (asked again from the page, as the
    // workspace asks it) to the frame that shows its rows.
    const reply = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const started = performance.now();
      window.__KIVORA__.invoke("list_places", { limit: 10000 }).then((list) => done([performance.now() - started, list.length]));`);
    const opened = Date.now();
    await until(async () => {
      if ((await driver.executeScript("return document.querySelector('.places-list .place-row') !== null"))) return true;
      pressOnDisplay(app, "ctrl+3");
      return false;
    }, "the places listed");
    console.log(`places ${reply[1]}; list_places reply ${reply[0].toFixed(1)} ms; workspace opened to rows painted ${Date.now() - opened} ms (key press included)`);

    const [handled, keyPainted] = await keystrokeTimes(driver, ".places-find", rounds);
    console.log(`find keystroke filtered and drawn in the page: ${timesSummary(handled)} (target < 8 ms); painted after the input: ${timesSummary(keyPainted)}`);
    await driver.executeScript(`${TIMED}; typeInto(document.querySelector(".places-find"), ""); document.querySelector(".places-find").blur()`);

    const hierarchy = [];
    for (let round = 0; round < rounds; round += 1) {
      hierarchy.push(
        await timedInPage(
          driver,
          `const choice = (label) => [...document.querySelectorAll(".places-view-mode label")].find((l) => l.textContent === label).querySelector("input");
           timed(() => choice("Hierarchy").click(), () => document.querySelector(".place-node") !== null, (ms) => {
             choice("Flat list").click();
             requestAnimationFrame(() => done(ms));
           });`,
        ),
      );
    }
    console.log(`hierarchy built and painted: ${timesSummary(hierarchy)}`);

    const lookups = [];
    for (let round = 0; round < rounds; round += 1) {
      lookups.push(
        await timedInPage(
          driver,
          `const field = document.querySelector(".location-lookup input");
           typeInto(field, arguments[0]);
           const wanted = arguments[0].split(",")[0];
           const first = () => document.querySelector(".location-hit span")?.textContent ?? "";
           // Enter after the typed text has been painted, as a user's Enter comes.
           requestAnimationFrame(() =>
             requestAnimationFrame(() => timed(() => field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })), () => first().startsWith(wanted), done)),
           );`,
          ["Paris, France", "Oslo", "Dublin, Ireland", "Madrid"][round % 4],
        ),
      );
    }
    console.log(`offline lookup, Enter to hits painted: ${timesSummary(lookups)}`);
    // Its back end's part alone: the reply to the page, parsed.
    const replies = await driver.executeAsyncScript(
      `const [queries, done] = [arguments[0], arguments[arguments.length - 1]];
       const times = [];
       const ask = () => {
         if (times.length === queries.length) return done(times);
         const started = performance.now();
         window.__KIVORA__.invoke("local_place_search", { query: queries[times.length] }).then(() => (times.push(performance.now() - started), ask()));
       };
       ask();`,
      Array.from({ length: rounds }, (_, round) => ["Paris, France", "Oslo", "Dublin, Ireland", "Madrid"][round % 4]),
    );
    console.log(`  of which the local_place_search reply alone: ${timesSummary(replies)}`);

    const started = Date.now();
    await driver.executeScript("[...document.querySelectorAll('.places-list-pane button')].find((b) => b.textContent.startsWith('Locate ')).click()");
    const deadline = Date.now() + 10 * 60 * 1000;
    while (Date.now() < deadline) {
      const progress = await driver.executeScript("return document.querySelector('.places-locating span')?.textContent ?? ''");
      const at = Number(progress.match(/^Locating (\d+) of/)?.[1] ?? 0);
      if (at > located) break;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    const seconds = (Date.now() - started) / 1000;
    await driver.executeScript("[...document.querySelectorAll('.places-locating button')].find((b) => b.textContent === 'Stop')?.click()");
    console.log(`locating ${located} places offline: ${seconds.toFixed(1)} s`);
    console.log(`load ${loadavg().map((value) => value.toFixed(1)).join(" ")}`);
  } finally {
    await app.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

await main();
