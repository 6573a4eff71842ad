// What every end-to-end test shares: the program under its own Xvfb, driven through
// WebKitWebDriver with the official selenium-webdriver bindings.
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before } from "node:test";
import { Capabilities, Key, WebDriver } from "selenium-webdriver";
import { Executor, HttpClient } from "selenium-webdriver/http/index.js";

const binary = process.env.KIVORA_BINARY;
const screenshots = process.env.KIVORA_SCREENSHOTS ?? join(tmpdir(), "kivora-e2e-screenshots");

export const APP_ORIGIN = "kivora://localhost";

// How long a test waits for the program to reach a state it checks. A wait ends as soon as its
// condition holds, so this is set for a loaded machine, where every test runs at once.
export const WAIT_MS = 30000;

// WebKitWebDriver gives each program it starts an inspector port that the system picks from
// its ephemeral range; a driver port from that range could be taken by another test's program
// before the driver listens on it. So the driver's port comes from below the range, starting
// from a number of this process's own, which no other test running at once shares.
const DRIVER_PORTS = { first: 20000, count: 12000 };

function portIsFree(port) {
  return new Promise((resolve) => {
    const server = createServer();
    server.once("error", () => resolve(false));
    server.listen(port, "127.0.0.1", () => server.close(() => resolve(true)));
  });
}

async function freePort(from) {
  for (let step = 0; step < DRIVER_PORTS.count; step += 1) {
    const port = DRIVER_PORTS.first + ((from + step) % DRIVER_PORTS.count);
    if (await portIsFree(port)) return port;
  }
  throw new Error("no free port for WebKitWebDriver");
}

// The socket inodes listening on `port`, from the kernel's tables.
function listeningSockets(port) {
  const hex = port.toString(16).toUpperCase().padStart(4, "0");
  return ["/proc/net/tcp", "/proc/net/tcp6"].flatMap((table) =>
    readFileSync(table, "utf8")
      .split("\n")
      .slice(1)
      .map((line) => line.trim().split(/\s+/))
      .filter((fields) => fields[1]?.endsWith(`:${hex}`) && fields[3] === "0A")
      .map((fields) => `socket:[${fields[9]}]`),
  );
}

// Whether the process `pid` itself listens on `port`: a port merely taken may be another test's.
function listensOn(pid, port) {
  const sockets = new Set(listeningSockets(port));
  if (sockets.size === 0) return false;
  try {
    return readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try {
        return sockets.has(readlinkSync(`/proc/${pid}/fd/${fd}`));
      } catch {
        return false;
      }
    });
  } catch {
    return false;
  }
}

// Waits until the driver listens on its port: true, or false once it has ended (a port another
// process took between the look and the driver's start).
async function driverListens(driverProcess, port, deadline) {
  for (;;) {
    if (driverProcess.exitCode !== null || driverProcess.signalCode !== null) return false;
    if (listensOn(driverProcess.pid, port)) return true;
    if (Date.now() > deadline) throw new Error(`WebKitWebDriver did not listen on ${port}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// Xvfb picks a free display itself and writes its number to the pipe on fd 3.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "ignore", "pipe"],
    });
    let text = "";
    xvfb.once("error", reject);
    xvfb.once("exit", (code) => reject(new Error(`Xvfb exited with ${code}`)));
    xvfb.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve({ process: xvfb, display: `:${text.trim()}` });
    });
  });
}

// A session bus of the test's own, so that a unique program meets only its own instances.
function startBus() {
  return new Promise((resolve, reject) => {
    const bus = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
      stdio: ["ignore", "pipe", "ignore"],
    });
    let text = "";
    bus.once("error", reject);
    bus.stdout.on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve({ process: bus, address: text.trim() });
    });
  });
}

// What the page wrote to its console that fails a test.
const CONSOLE_PROBLEM = /^(?:\S+: )?CONSOLE (?:JS |NETWORK |CSS |SECURITY |MEDIA )?(?:ERROR|WARN(?:ING)?)\b/;
// The engine's notice that resize observations went on to the next frame: nothing failed, and
// a page reloaded while the window settles can see it.
const BENIGN = /ResizeObserver loop completed with undelivered notifications\.$/;

// Starts WebKitWebDriver on a free port, again on another while the one it was given was taken
// before it could listen. Its output is where WebKit writes the page's console under test.
async function startDriver(env) {
  const deadline = Date.now() + WAIT_MS;
  for (let from = process.pid; ; from += 1) {
    const port = await freePort(from);
    const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", "pipe", "pipe"] });
    if (await driverListens(driverProcess, port, deadline)) return { driverProcess, port };
  }
}

// GTK's file dialogs make their location field only when Ctrl+L first asks for it, and a key
// that reaches the field before its first frame is dropped; under load a typed path then loses
// letters. With the field shown from the start (the dialogs read their settings from a key file
// in the test's home) Ctrl+L only focuses it.
function useTypedLocations(home) {
  const settings = join(home, "config", "glib-2.0", "settings");
  mkdirSync(settings, { recursive: true });
  writeFileSync(join(settings, "keyfile"), "[org/gtk/settings/file-chooser]\nlocation-mode='filename-entry'\n");
}

// Starts Xvfb, WebKitWebDriver and the program; `stop` ends them all. `args` follow
// "--automation"; `unique` runs the program as the only instance on a bus of its own. Without
// `home` the program runs in a fresh one that `stop` removes; a given home is kept, so that a
// second start finds what the first left there.
export async function startApp({ args = [], unique = false, home: givenHome } = {}) {
  if (!binary) throw new Error("KIVORA_BINARY names no program");
  const home = givenHome ?? mkdtempSync(join(tmpdir(), "kivora-e2e-"));
  const xvfb = await startXvfb();
  const bus = unique ? await startBus() : null;
  useTypedLocations(home);
  const env = {
    ...process.env,
    DISPLAY: xvfb.display,
    HOME: home,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_CACHE_HOME: join(home, "cache"),
    XDG_RUNTIME_DIR: home,
    NO_AT_BRIDGE: "1",
    GSETTINGS_BACKEND: "keyfile",
    MESA_SHADER_CACHE_DISABLE: "true",
    // Xvfb has no GPU: WebKit draws into shared memory, so that screenshots show the page.
    WEBKIT_DMABUF_RENDERER_FORCE_SHM: "1",
    ...(bus ? { DBUS_SESSION_BUS_ADDRESS: bus.address } : {}),
  };
  const { driverProcess, port } = await startDriver(env);
  const consoleLines = [];
  const streams = [
    [driverProcess.stdout, process.stdout],
    [driverProcess.stderr, process.stderr],
  ].map(([from, to]) => {
    let pending = "";
    from.on("data", (chunk) => {
      to.write(chunk);
      const lines = (pending + chunk).split("\n");
      pending = lines.pop();
      consoleLines.push(...lines);
    });
    // Into a pipe the web processes may write in blocks, so the last lines come as they end.
    return new Promise((resolve) => from.once("close", () => resolve(consoleLines.push(pending))));
  });
  const capabilities = new Capabilities({
    "webkitgtk:browserOptions": {
      binary,
      args: ["--automation", ...(unique ? ["--unique"] : []), ...args],
    },
  });
  const executor = new Executor(new HttpClient(`http://127.0.0.1:${port}`));
  // The driver starts the program as the session is made.
  const launchedAt = Date.now();
  const driver = await WebDriver.createSession(executor, capabilities);
  await driver.wait(async () => (await driver.getCurrentUrl()).startsWith(APP_ORIGIN), WAIT_MS);
  let checkedLines = 0;
  // The console's errors and warnings since the last look.
  const consoleProblems = () => {
    const fresh = consoleLines.slice(checkedLines).filter((line) => CONSOLE_PROBLEM.test(line) && !BENIGN.test(line));
    checkedLines = consoleLines.length;
    return fresh;
  };
  const stop = async () => {
    await driver.quit().catch(() => {});
    const driverEnded = new Promise((resolve) => driverProcess.once("exit", resolve));
    driverProcess.kill();
    await driverEnded;
    await Promise.race([Promise.all(streams), new Promise((resolve) => setTimeout(resolve, 1000))]);
    xvfb.process.kill();
    bus?.process.kill();
    // The program's web processes may still be writing their caches as they end.
    if (!givenHome) rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    assertCleanConsole(consoleProblems());
  };
  return { driver, stop, env, home, launchedAt, consoleProblems };
}

function assertCleanConsole(problems) {
  if (problems.length > 0) throw new Error(`The page's console reported:\n${problems.join("\n")}`);
}

// What every test checks of the page it leaves: nothing it loaded came from outside the
// program, and its console had no error or warning. WebKit keeps no resource timing for the
// program's own scheme, so the elements name the rest. A test that runs a stand-in service
// names its origin in `app.admittedOrigins`.
export async function checkPage(app) {
  const resources = await app.driver.executeScript(`
    const named = [...document.querySelectorAll("script[src], link[href], img[src], iframe[src]")]
      .map((element) => element.src || element.href);
    return [...performance.getEntriesByType("resource").map((entry) => entry.name), ...named];`);
  // A blob of the page's own origin holds bytes the program handed over (a picture's).
  const admitted = [APP_ORIGIN, `blob:${APP_ORIGIN}`, ...(app.admittedOrigins ?? [])];
  const outside = resources.filter((name) => !admitted.some((origin) => name.startsWith(`${origin}/`)));
  if (outside.length > 0) throw new Error(`The page loaded from outside the program: ${outside.join(", ")}`);
  // What the console wrote so far; the rest is checked as the program ends.
  assertCleanConsole(app.consoleProblems());
}

// Polls `condition` every 200 ms until it gives a value; fails after `WAIT_MS` naming `what`.
export async function until(condition, what) {
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// Saves what the window shows under the build folder, for a person to look at. Painting
// without compositing (no GPU), WebKit takes the picture at the page's next paint, and a page
// at rest never paints again: an unseen speck changed each frame keeps it painting meanwhile.
export async function screenshot(driver, name) {
  mkdirSync(screenshots, { recursive: true });
  await driver.executeScript(`
    const speck = document.body.appendChild(document.createElement("div"));
    speck.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;opacity:0.01";
    let painting = true;
    const next = () => {
      if (!painting) return speck.remove();
      speck.style.opacity = speck.style.opacity === "0.01" ? "0.02" : "0.01";
      requestAnimationFrame(next);
    };
    requestAnimationFrame(next);
    window.__kivoraStopSpeck = () => (painting = false);`);
  try {
    writeFileSync(join(screenshots, `${name}.png`), await driver.takeScreenshot(), "base64");
  } finally {
    await driver.executeScript("window.__kivoraStopSpeck?.(); delete window.__kivoraStopSpeck;");
  }
}

// Invokes a command from the page; the reply, or { rejected: text } for a rejection.
export function invokeFromPage(driver, command, args) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__KIVORA__.invoke(arguments[0], arguments[1]).then(
       (value) => done({ value }),
       (error) => done({ rejected: error }));`,
    command,
    args,
  );
}

// Invokes a command from the page and gives its value; a rejection throws, naming the command.
export async function invokeValue(driver, command, args) {
  const reply = await invokeFromPage(driver, command, args);
  if (reply.rejected !== undefined) throw new Error(`${command}: ${reply.rejected}`);
  return reply.value;
}

// Starts the program on `tree` for a benchmark and waits until its tree is counted and the
// launch's own work (the first page of people, the recent trees, the menus) is done.
export async function startSettledOn({ home, tree, scriptTimeout }) {
  const app = await startApp({ home, args: [tree] });
  const { driver } = app;
  await driver.manage().setTimeouts({ script: scriptTimeout });
  await driver.wait(() => driver.executeScript("return document.querySelector('.modern-status-stats') !== null"), 120000);
  await driver.sleep(2000);
  return app;
}

// In the page, for a benchmark: `timed(act, shown, done)` runs `act()`, then waits frame by frame
// until `shown()`, and hands `done` the time from the act to the end of the frame after the one
// that first showed it.
export const TIMED_TO_FRAME = `
  const timed = (act, shown, done) => {
    const started = performance.now();
    act();
    const frame = () => {
      if (shown()) return requestAnimationFrame(() => done(performance.now() - started));
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  };`;

// In the page: sets a text field's value as typing would, so that React sees the input.
export const TYPE_INTO = `
  const typeInto = (field, text) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  };`;

// Keys typed into the field at `selector`, "7" and Backspace in turn, `rounds` times: for each,
// the page's own handling (React draws within the event, before it reaches the window) and the
// paint after it (a message posted from the next frame's animation callback).
export async function keystrokeTimes(driver, selector, rounds) {
  await driver.executeScript(
    `window.__handled = [];
    window.__painted = [];
    const box = document.querySelector(arguments[0]);
    box.addEventListener("input", () => { window.__input = performance.now(); }, { capture: true });
    window.addEventListener("input", () => {
      const input = window.__input;
      window.__handled.push(performance.now() - input);
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => window.__painted.push(performance.now() - input);
        channel.port2.postMessage(null);
      });
    });
    box.focus();`,
    selector,
  );
  for (let round = 0; round < rounds; round += 1) {
    await driver.actions().sendKeys(round % 2 === 0 ? "7" : Key.BACK_SPACE).perform();
    await until(() => driver.executeScript("return window.__painted.length === arguments[0]", round + 1), "the keystroke painted");
  }
  return driver.executeScript("return [window.__handled, window.__painted]");
}

// A benchmark's times in a line: their median and worst.
export function timesSummary(times) {
  const sorted = times.toSorted((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, worst ${sorted.at(-1).toFixed(1)} ms over ${times.length}`;
}

// Writes a GEDCOM file of `count` people, the lines of each given by `person(id)`, followed by
// the `more` lines (families, say).
export function writeGeneratedGedcom(path, count, person, more = []) {
  const lines = ["0 HEAD", "1 GEDC", "2 VERS 5.5.1", "1 CHAR UTF-8"];
  for (let id = 1; id <= count; id += 1) lines.push(`0 @I${id}@ INDI`, ...person(id));
  // One push a line: spreading a list of a hundred thousand lines overflows the stack.
  for (const line of more) lines.push(line);
  lines.push("0 TRLR", "");
  writeFileSync(path, lines.join("\n"));
}

// Runs `prepare(driver)` in a first run of the program on the folder `home`, then starts the
// run the file's tests drive (`app.driver`; `app.restart()` starts it again) and waits for
// `ready(app)`, checks the page after each test, and stops the program and removes `home` after
// them all.
export function useAppOn(home, prepare, { args = [], ready } = {}) {
  const start = async () => {
    Object.assign(app, await startApp({ home, args }));
    await ready?.(app);
  };
  const app = {
    async restart() {
      await app.stop();
      await start();
    },
  };
  before(async () => {
    const maker = await startApp({ home });
    try {
      await prepare(maker.driver);
    } finally {
      await maker.stop();
    }
    await start();
  });
  afterEach(async () => {
    if (app.driver) await checkPage(app);
  });
  after(async () => {
    await app.stop?.();
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  });
  return app;
}

// Makes `tree` from the GEDCOM file `gedcom` in a run of the program of its own on `home`;
// `more(driver)` may add to the tree before that run stops.
export async function importedTree({ home, tree, gedcom, more }) {
  const maker = await startApp({ home });
  try {
    await maker.driver.manage().setTimeouts({ script: 30 * 60 * 1000 });
    await invokeValue(maker.driver, "new_tree", { path: tree });
    await invokeValue(maker.driver, "import_gedcom", { path: gedcom });
    await more?.(maker.driver);
  } finally {
    await maker.stop();
  }
}

// Starts the program before the file's tests and stops it after them; `app.driver` drives it.
export function useApp() {
  const app = {};
  before(async () => {
    Object.assign(app, await startApp());
  });
  afterEach(async () => {
    if (app.driver) await checkPage(app);
  });
  after(async () => {
    await app.stop?.();
  });
  return app;
}

// Keys that GTK's accelerators own go through the X server, as a keyboard would send them, to
// the program's first window; several go one after the other.
export function pressOnDisplay(app, ...keys) {
  const x = (args) => spawnSync("xdotool", args, { env: app.env, encoding: "utf8" });
  const window = x(["search", "--name", "Kivora"]).stdout.trim().split("\n")[0];
  if (!window) throw new Error("the window is not on the display");
  x(["windowfocus", "--sync", window]);
  x(["key", "--clearmodifiers", ...keys]);
}

// Runs the command palette's entry `label`, as typing its name and Enter would. Down moves on to
// it when another entry with the same words comes first.
export async function fromPalette(app, label) {
  const { driver } = app;
  const press = (...keys) => driver.actions().sendKeys(...keys).perform();
  await until(async () => {
    if (await driver.executeScript("return document.querySelector(\"dialog[open][aria-label='Command palette']\") !== null")) return true;
    pressOnDisplay(app, "ctrl+k");
    return false;
  }, "the command palette");
  await press(label.replace("…", ""));
  await until(async () => {
    const chosen = await driver.executeScript(
      "return document.querySelector('.command-palette-row[aria-selected=true] .command-palette-label')?.textContent ?? null",
    );
    if (chosen === label) return true;
    if (chosen !== null) await press(Key.ARROW_DOWN);
    return false;
  }, `${label} chosen in the palette`);
  await press(Key.ENTER);
}

// The program's native file dialog on the display, or undefined while none is shown. Its
// windows all have the program's class; the main windows' titles name the program, the file
// chooser's (which the program leaves untitled) does not.
function fileDialogWindow(app) {
  const x = (args) => spawnSync("xdotool", args, { env: app.env, encoding: "utf8" }).stdout.trim();
  const windows = x(["search", "--onlyvisible", "--class", "Kivora"]).split("\n").filter(Boolean);
  return windows.find((window) => !x(["getwindowname", window]).includes("Kivora"));
}

// Answers the native open, save or folder dialog the program shows with `path`, as a user
// would: the dialog focused, Ctrl+L for its location field, the path typed over what the field
// holds, Enter. A chooser that starts on its recent files takes a typed folder for nothing, so
// Alt+Home shows the home folder first. Keys that reach the dialog before its widgets are ready
// are lost, and an Enter then picks whatever folder the dialog shows, so Enter waits until the
// field is seen to hold the path: Ctrl+A selects the field's text, which X then hands to anyone
// asking for the primary selection. An Enter that meets the field's completion list only closes
// the list, so Enter goes again, to the dialog's window alone, every few polls while the dialog
// stays. Waits for the dialog to appear first and to close after; the caller checks what the
// page then shows.
export async function answerFileDialog(app, path) {
  const x = (args) => spawnSync("xdotool", args, { env: app.env, encoding: "utf8" });
  const selection = (args, stdio = "pipe") =>
    spawnSync("xclip", ["-selection", "primary", ...args], { env: app.env, encoding: "utf8", timeout: 5000, stdio });
  const dialog = await until(() => fileDialogWindow(app), "a file dialog on the display");
  const typePath = () => {
    // An empty selection of our own first, so that an earlier answer's text cannot pass for this one.
    selection(["-i", "/dev/null"], "ignore");
    x(["windowfocus", "--sync", dialog]);
    x(["key", "--clearmodifiers", "alt+Home", "ctrl+l", "ctrl+a"]);
    x(["type", "--clearmodifiers", "--delay", "5", path]);
    x(["key", "--clearmodifiers", "ctrl+a"]);
  };
  const fieldHoldsPath = () => {
    const shown = selection(["-o"]).stdout ?? "";
    return shown === path || shown === `${path}/`;
  };
  typePath();
  let polls = 0;
  let confirmed = false;
  await until(() => {
    if (fileDialogWindow(app) !== dialog) return true;
    polls += 1;
    if (!confirmed) {
      confirmed = fieldHoldsPath();
      if (!confirmed && polls % 5 === 0) typePath();
      if (!confirmed) return false;
      polls = 0;
    }
    if (polls % 10 === 0) x(["key", "--clearmodifiers", "--window", dialog, "Return"]);
    return false;
  }, "the file dialog to close");
}

// Waits until the top bar names the open tree `name`. A tree opens on its own workspace, so a
// test that shows another one waits for the tree first.
export function treeShown(app, name) {
  return until(
    () => app.driver.executeScript("return document.querySelector('.m-topbar-tree-name')?.textContent === arguments[0]", name),
    `the tree ${name} in the top bar`,
  );
}

// Presses `keys` (a workspace's shortcut) until the content area shows the workspace `id`.
export function showWorkspace(app, id, keys) {
  return until(async () => {
    if ((await app.driver.executeScript("return document.querySelector('.content')?.dataset.workspace")) === id) return true;
    pressOnDisplay(app, keys);
    return false;
  }, `the ${id} workspace`);
}

// The focused element as a reader would name it.
export function focusedElement(driver) {
  return driver.executeScript(`
    const element = document.activeElement;
    const label =
      element.getAttribute("aria-label") || element.closest("label")?.textContent.trim() || element.textContent.trim();
    return { tag: element.tagName.toLowerCase(), role: element.getAttribute("role"), label, value: element.value ?? null,
             title: element.getAttribute("title") };`);
}

// Tabs on until `wanted` has the focus; the names passed on the way.
export async function tabTo(driver, wanted, limit = 80) {
  const passed = [];
  for (let step = 0; step < limit; step += 1) {
    const now = await focusedElement(driver);
    passed.push(now.label);
    if (wanted(now)) return passed;
    await driver.actions().sendKeys(Key.TAB).perform();
  }
  throw new Error(`Tab never reached it; passed ${passed.join(" | ")}`);
}

// --- Frame gaps ----------------------------------------------------------------------------

// In the page: scrolls `box` by `step` a frame until `finished(gaps)`, then hands `done` the
// gaps between the frames drawn meanwhile and how many of them were painted with part of the
// view left blank (`blank()` looks just before each frame is painted). Each step is taken in a
// task after the frame, as a wheel or a dragged scroll bar arrives between frames; a step taken
// inside the frame's own animation callback comes after the page has handled its scroll events
// for that frame, which no user's scrolling does.
export const FRAME_GAPS = `
  const frameGaps = (box, step, finished, done, blank = () => false) => {
    const gaps = [];
    let blanks = 0;
    let last = performance.now();
    const frame = () => {
      const now = performance.now();
      gaps.push(now - last);
      last = now;
      if (blank()) blanks += 1;
      if (finished(gaps)) return done({ gaps, blanks });
      if (step !== 0) setTimeout(() => (box.scrollTop += step), 0);
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  };
  // Whether the rows drawn in the box (in any order; \`rowSelector\` names them) leave part of its
  // view uncovered; \`slack\` is the room a row may leave below the last.
  const rowsLeaveBlank = (box, rowSelector = "[role=option]", slack = 0) => {
    const rows = [...box.querySelectorAll(rowSelector)];
    if (rows.length === 0) return true;
    const top = Math.min(...rows.map((row) => row.offsetTop));
    const bottom = Math.max(...rows.map((row) => row.offsetTop + row.offsetHeight));
    return top > box.scrollTop || bottom < Math.min(box.scrollTop + box.clientHeight, box.scrollHeight - slack);
  };`;

// The floor of a scrolled list (the element `selector` names, its rows [role=option]): the same
// scroll, `frames` frames of `scrollStep` pixels, of the simplest page that paints what the list
// paints. The program's page is hidden and a box of the list's size and place holds copies of
// the rows in view, which a few lines of script move along as the box scrolls; no data, no
// React, no collector's work beyond the display's own. A view's benchmark measures its own
// scroll in the same run and reports it against this (`gapRatios`), so that what the machine's
// load does to both cancels out.
// A grid names its rows (`rowSelector`), how many it draws beyond the view each side
// (`overscan`) and the gap under its last row (`slack`).
export function frameGapFloor(driver, selector, frames, scrollStep, { rowSelector = "[role=option]", overscan = 8, slack = 0 } = {}) {
  return driver.executeAsyncScript(
    `const [selector, frames, step, rowSelector, overscan, slack, done] = [...arguments].slice(0, 6).concat([arguments[arguments.length - 1]]);
     ${FRAME_GAPS}
     const list = document.querySelector(selector);
     const page = document.getElementById("root");
     const place = list.getBoundingClientRect();
     const box = list.cloneNode(true);
     box.style.cssText = \`position:fixed;left:\${place.left}px;top:\${place.top}px;width:\${place.width}px;height:\${place.height}px\`;
     document.body.appendChild(box);
     page.style.visibility = "hidden";
     // A view that hands rows on by slot has them out of order in the page.
     const rows = [...box.querySelectorAll(rowSelector)].sort((a, b) => a.offsetTop - b.offsetTop);
     const height = rows.length > 1 ? rows[1].offsetTop - rows[0].offsetTop : rows[0].offsetHeight;
     const follow = () => {
       const first = Math.max(0, Math.floor(box.scrollTop / height) - overscan);
       rows.forEach((row, index) => (row.style.top = \`\${(first + index) * height}px\`));
     };
     follow();
     box.addEventListener("scroll", follow);
     frameGaps(box, step, (gaps) => gaps.length > frames, (result) => {
       box.remove();
       page.style.visibility = "";
       done({ gaps: result.gaps.slice(1), blanks: result.blanks });
     }, () => rowsLeaveBlank(box, rowSelector, slack));`,
    selector,
    frames,
    scrollStep,
    rowSelector,
    overscan,
    slack,
  );
}

// Frame gaps in a line: how many, the median, how many over 20 and 50 ms, the longest, and the
// frames painted with part of the view blank.
export function gapSummary({ gaps, blanks }) {
  const over = (ms) => gaps.filter((gap) => gap > ms).length;
  const median = gaps.toSorted((a, b) => a - b)[Math.floor(gaps.length / 2)];
  return (
    `${gaps.length} frames, median gap ${median.toFixed(0)} ms, ${over(20)} (${((100 * over(20)) / gaps.length).toFixed(1)} %) ` +
    `over 20 ms, ${over(50)} over 50 ms, longest ${Math.max(...gaps).toFixed(0)} ms; ${blanks} painted with part of the view blank`
  );
}

// A measured scroll against its floor of the same run, as ratios: the median gap, the share of
// gaps over 20 ms (against at least one such gap of the floor, so that a floor without any
// still gives a number) and the longest gap.
export function gapRatios(measured, floor) {
  const median = (gaps) => gaps.toSorted((a, b) => a - b)[Math.floor(gaps.length / 2)];
  const share = (gaps) => gaps.filter((gap) => gap > 20).length / gaps.length;
  const ratio = (a, b) => (a / b).toFixed(2);
  const longFloor = Math.max(share(floor.gaps), 1 / floor.gaps.length);
  return (
    `median gap ×${ratio(median(measured.gaps), median(floor.gaps))}, ` +
    `share over 20 ms ×${ratio(share(measured.gaps), longFloor)}, ` +
    `longest gap ×${ratio(Math.max(...measured.gaps), Math.max(...floor.gaps))}`
  );
}

// Clicks the enabled button under `selector` whose text starts with `text`, once it is there.
export function pressButton(driver, selector, text) {
  return until(
    () =>
      driver.executeScript(
        `const button = [...document.querySelectorAll(arguments[0])].find((b) => b.textContent.trim().startsWith(arguments[1]) && !b.disabled);
         button?.click();
         return Boolean(button);`,
        selector,
        text,
      ),
    `the button ${text}`,
  );
}
