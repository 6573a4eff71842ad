// The map's online tiles reach their addresses only while the user has them on. The program
// runs with loopback only (with an address and a default route, so that names resolve and the
// page counts as online) and a hosts file of its own, which sends the tile hosts to a local server: whatever gets past the page's
// policy arrives there. The file runs itself again in network and mount namespaces of its own,
// which needs root.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { appendFileSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { invokeValue, showWorkspace, treeShown, until, useAppOn } from "../support.mjs";

const INSIDE = "KIVORA_OWN_HOSTS";

function namespaceProblem() {
  if (process.getuid?.() !== 0) return "running the program with hosts of its own (unshare --net --mount) needs root";
  const probe = spawnSync("unshare", ["--net", "--mount", "true"], { encoding: "utf8" });
  if (probe.error || probe.status !== 0) return `unshare is not available here: ${probe.error?.message ?? probe.stderr.trim()}`;
  return null;
}

function runWithHostsOfItsOwn() {
  const problem = namespaceProblem();
  if (problem) {
    test("the map's online tiles", { skip: problem }, () => {});
    return;
  }
  const folder = mkdtempSync(join(tmpdir(), "kivora-hosts-"));
  const hosts = join(folder, "hosts");
  writeFileSync(hosts, "127.0.0.1 localhost\n::1 localhost\n");
  const run = spawnSync(
    "unshare",
    ["--net", "--mount", "sh", "-c", 'ip link set lo up && ip addr add 10.213.0.1/32 dev lo && ip route add default dev lo && mount --bind "$KIVORA_OWN_HOSTS" /etc/hosts && exec "$@"', "sh", process.execPath, fileURLToPath(import.meta.url)],
    { stdio: "inherit", env: { ...process.env, [INSIDE]: hosts } },
  );
  rmSync(folder, { recursive: true, force: true });
  process.exitCode = run.status ?? 1;
}

// The map's state as the page draws it.
function mapState(driver) {
  return driver.executeScript(`
    const view = document.querySelector("[aria-label='Map of tree places']");
    return view && { online: view.getAttribute("data-online-tiles"), tiles: view.querySelectorAll(".leaflet-tile").length };`);
}

function onlineTileTests() {
  // Every connection to port 443 on loopback: the tile hosts resolve there and nothing else does.
  const connections = [];
  const server = createServer((socket) => {
    connections.push(socket.remoteAddress);
    socket.destroy();
  });
  before(() => new Promise((resolve) => server.listen(443, "127.0.0.1", resolve)));
  after(() => server.close());

  const home = mkdtempSync(join(tmpdir(), "kivora-online-tiles-"));
  const app = useAppOn(home, (driver) => invokeValue(driver, "new_tree", { path: join(home, "Tiles.kvr") }), {
    ready: (app) => treeShown(app, "Tiles"),
  });
  let origins = [];

  test("with online tiles off, a request to a tile address is refused before it leaves", async () => {
    const { driver } = app;
    const policy = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      fetch("/").then((answer) => done(answer.headers.get("content-security-policy")), (error) => done(String(error)));`);
    origins = policy.match(/img-src ([^;]*)/)[1].split(" ").filter((source) => source.startsWith("https://"));
    assert.ok(origins.length > 0, policy);
    for (const origin of origins) appendFileSync("/etc/hosts", `127.0.0.1 ${new URL(origin).hostname}\n`);
    const refused = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const origins = arguments[0];
       const refused = new Set();
       const seen = (event) => {
         const origin = origins.find((each) => event.blockedURI.startsWith(each));
         if (origin) refused.add(origin);
         if (refused.size < origins.length) return;
         document.removeEventListener("securitypolicyviolation", seen);
         document.querySelectorAll("img.planted").forEach((image) => image.remove());
         done([...refused].sort());
       };
       document.addEventListener("securitypolicyviolation", seen);
       for (const origin of origins) {
         const image = document.createElement("img");
         image.className = "planted";
         image.src = origin + "/0/0/0.png";
         document.body.appendChild(image);
       }`,
      origins,
    );
    assert.deepEqual(refused, [...origins].sort());
    const lines = [];
    await until(() => {
      lines.push(...app.consoleProblems());
      return lines.length >= origins.length;
    }, "the refusals on the console");
    assert.ok(lines.every((line) => /CONSOLE SECURITY ERROR Refused to load/.test(line)), lines.join("\n"));
    assert.deepEqual(connections, []);
  });

  test("turning online tiles on reloads the page, whose map then reaches the tile host", async () => {
    const { driver } = app;
    await showWorkspace(app, "places", "ctrl+3");
    await driver.findElement({ xpath: "//label[contains(., 'Online map tiles')]/input" }).click();
    // The page comes back without the narrowed policy.
    await until(async () => {
      try {
        return await driver.executeScript("return document.readyState === 'complete' && !document.querySelector('meta[data-kivora-online-off]') && document.querySelector('.content') !== null");
      } catch {
        return false;
      }
    }, "the page reloaded under the wider policy");
    await treeShown(app, "Tiles");
    await showWorkspace(app, "places", "ctrl+3");
    await until(async () => (await mapState(driver))?.online === "on", "the map with online tiles on");
    await until(() => connections.length > 0, "a request at the tile host");
    // Off again, the tiles go and nothing more is requested.
    await driver.findElement({ xpath: "//label[contains(., 'Online map tiles')]/input" }).click();
    await until(async () => {
      const state = await mapState(driver);
      return state?.online === "off" && state.tiles === 0;
    }, "the map with online tiles off");
    // What this test asked of the tile host failed to load, and is not the page's own.
    await driver.executeScript("performance.clearResourceTimings();");
    const others = app.consoleProblems().filter((line) => !origins.some((origin) => line.includes(new URL(origin).hostname)));
    assert.deepEqual(others, []);
  });
}

if (process.env[INSIDE]) onlineTileTests();
else runWithHostsOfItsOwn();
