// The Places workspace's map on a machine with loopback only: the whole world without places,
// a pin for each place with coordinates, and Satellite asking for online tiles instead of
// requesting any. The file runs itself again in a network namespace of its own, which needs root.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { invokeValue, screenshot, showWorkspace, treeShown, until, useAppOn } from "../support.mjs";

const INSIDE = "KIVORA_LOOPBACK_ONLY";

function loopbackProblem() {
  if (process.getuid?.() !== 0) return "running the program with loopback only (unshare --net) needs root";
  const probe = spawnSync("unshare", ["--net", "ip", "link", "set", "lo", "up"], { encoding: "utf8" });
  if (probe.error || probe.status !== 0) return `unshare --net is not available here: ${probe.error?.message ?? probe.stderr.trim()}`;
  return null;
}

function runWithLoopbackOnly() {
  const problem = loopbackProblem();
  if (problem) {
    test("the place map with loopback only", { skip: problem }, () => {});
    return;
  }
  const run = spawnSync(
    "unshare",
    ["--net", "sh", "-c", 'ip link set lo up && exec "$@"', "sh", process.execPath, fileURLToPath(import.meta.url)],
    { stdio: "inherit", env: { ...process.env, [INSIDE]: "1" } },
  );
  process.exitCode = run.status ?? 1;
}

// What the map shows, as the page draws it.
function mapState(driver) {
  return driver.executeScript(`
    const view = document.querySelector("[aria-label='Map of tree places']");
    if (!view) return null;
    return {
      style: view.getAttribute("data-map-style"),
      layer: view.getAttribute("data-tile-layer"),
      online: view.getAttribute("data-online-tiles"),
      // The land outlines in the base map's last drawing.
      land: Number(view.querySelector(".offline-base-map")?.dataset.land ?? 0),
      countries: view.querySelectorAll(".offline-label-country").length,
      towns: view.querySelectorAll(".offline-label-town").length,
      tiles: view.querySelectorAll(".leaflet-tile").length,
      pins: [...view.querySelectorAll(".place-pin")].map((pin) => pin.getAttribute("title")).sort(),
      satellite: document.querySelector(".place-map-satellite")?.textContent ?? null,
      // The pane's tools are there from the start; they hold the summary once the places are listed.
      summary: document.querySelector(".places-map-pane .pane-tools")?.textContent || null,
      empty: document.querySelector(".places-map-pane .empty-state strong")?.textContent ?? null,
    };`);
}

async function mapShows(driver, what, check) {
  let last;
  try {
    return await until(async () => {
      last = await mapState(driver);
      return last && check(last) ? last : null;
    }, what);
  } catch (failure) {
    throw new Error(`${failure.message}; the map shows ${JSON.stringify(last)}`);
  }
}

function placeMapTests() {
  const home = mkdtempSync(join(tmpdir(), "kivora-placemap-"));
  // The tree stays open, so the program reopens it as it starts.
  const app = useAppOn(home, (driver) => invokeValue(driver, "new_tree", { path: join(home, "Places.kvr") }), {
    ready: (app) => treeShown(app, "Places"),
  });
  const call = (command, args) => invokeValue(app.driver, command, args);

  test("a tree without places shows the whole world, its countries named and no town", async () => {
    const { driver } = app;
    await showWorkspace(app, "places", "ctrl+3");
    // The base map can be drawn before the tree's places have been listed.
    const shown = await mapShows(driver, "the world and the listed places", (now) => now.land > 0 && now.countries > 0 && now.summary !== null);
    assert.deepEqual(
      { style: shown.style, layer: shown.layer, online: shown.online, towns: shown.towns, tiles: shown.tiles, pins: shown.pins },
      { style: "themed", layer: "none", online: "off", towns: 0, tiles: 0, pins: [] },
    );
    assert.deepEqual([shown.summary, shown.empty], ["0 places, 0 on the map", "No places yet"]);
  });

  test("at world zoom the map fills its pane and no country name runs into another", async () => {
    const { driver } = app;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    const layout = () =>
      driver.executeScript(`
        const view = document.querySelector("[aria-label='Map of tree places']").getBoundingClientRect();
        const content = document.querySelector(".content").getBoundingClientRect();
        const boxes = [...document.querySelectorAll(".offline-label-country .offline-label-text")].map((label) => label.getBoundingClientRect());
        const meet = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        const overlaps = boxes.flatMap((a, i) => boxes.slice(i + 1).filter((b) => meet(a, b)).map(() => i));
        const pane = [...document.querySelector(".places-map-pane").children].map((child) => child.getBoundingClientRect().bottom);
        const title = document.querySelector(".places-map-pane .pane-head h3").getBoundingClientRect();
        const summary = document.querySelector(".places-map-pane .pane-tools").getBoundingClientRect();
        return { inner: window.innerHeight, view: view.height, blank: content.bottom - Math.max(...pane), countries: boxes.length, overlaps: overlaps.length,
                 margins: [Math.round(title.left - content.left), Math.round(content.right - summary.right)] };`);
    // Without a window manager a resize request can be lost while the machine is busy: each is
    // asked again until the page sees it, so that the taller window below is truly taller.
    const first = await until(async () => {
      const now = await layout();
      if (now.inner > 800) await driver.manage().window().setRect({ width: 1280, height: 800 });
      return now.countries > 0 && now.inner <= 800 ? now : null;
    }, "the country names in the 800 px window");
    await screenshot(driver, "placemap_world_1280");
    assert.equal(first.overlaps, 0, JSON.stringify(first));
    // The pane keeps the shell's padding on both sides.
    assert.ok(first.margins.every((margin) => margin >= 12), JSON.stringify(first));
    // The map takes what its notes leave: nothing of the pane stays blank below them.
    assert.ok(first.blank < 40 && first.view > 300, JSON.stringify(first));
    const taller = { width: 1280, height: 1000 };
    await driver.manage().window().setRect(taller);
    const grown = await until(async () => {
      const now = await layout();
      if (now.view > first.view + 150) return now;
      if (now.inner <= first.inner) await driver.manage().window().setRect(taller);
      return null;
    }, "the map to follow the window");
    assert.equal(grown.overlaps, 0, JSON.stringify(grown));
  });

  test("each place with coordinates gets a pin, named by its title", async () => {
    const { driver } = app;
    for (const [name, latitude, longitude] of [
      ["York", 53.96, -1.08],
      ["Bath", 51.38, -2.36],
      ["Atlantis", null, null],
    ]) {
      const id = await call("create_place", { name });
      if (latitude === null) continue;
      const record = (await call("list_places", {})).find((place) => place.id === id);
      await call("save_place", { input: { ...record, latitude, longitude } });
    }
    const shown = await mapShows(driver, "the three places", (now) => now.summary === "3 places, 2 on the map" && now.pins.length === 2);
    assert.deepEqual(shown.pins, ["Bath", "York"]);
    await screenshot(driver, "placemap");
  });

  test("Satellite without online tiles shows the hint and the offline base map, requesting nothing", async () => {
    const { driver } = app;
    await driver.findElement({ xpath: "//fieldset[contains(@class, 'place-map-style')]//label[contains(., 'Satellite')]" }).click();
    const shown = await mapShows(driver, "the Satellite hint", (now) => now.style === "satellite" && now.satellite !== null);
    assert.match(shown.satellite, /so it needs online map tiles, which are off\. The offline base map is shown and nothing has been requested\./);
    assert.deepEqual({ layer: shown.layer, tiles: shown.tiles }, { layer: "none", tiles: 0 });
    assert.ok(shown.land > 0);
    await screenshot(driver, "placemap_satellite");
  });
}

if (process.env[INSIDE] === "1") placeMapTests();
else runWithLoopbackOnly();
