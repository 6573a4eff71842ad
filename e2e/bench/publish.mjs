// The report engine on a large tree in the real program under Xvfb: 100,000 generated people,
// the Index of Individuals narrowed by "Name contains" to some 100 pages, then the Descendant
// Report in sentences of a family of eleven generations (two children a couple), some 100 pages,
// then a book holding that index, a picture and a PDF file of 55 pages in the book composer.
// Each of five runs a report changes an option ("Include print time") and measures the time
// until the new PDF's first page is drawn, and the frames the window drew meanwhile against a
// floor: the same view, as long, showing its progress line while no report is made. The report
// is built and laid out in the engine's worker, so the window's frames should stay near the floor.
// First, five openings each of the saved index and of a new book in the composer, to page 1
// drawn, with their longest frames against the floor and the program's memory after each: the
// whole tree's data is read as they open. `node bench/publish.mjs` with KIVORA_BINARY naming the
// program (KIVORA_BENCH_PEOPLE for another size; KIVORA_BENCH_ONLY=open stops after the
// openings, KIVORA_BENCH_ONLY=change leaves them out, KIVORA_BENCH_ONLY=book measures the
// book's changes alone; KIVORA_BENCH_TRACE=1 prints each change's long frames with what the
// window's thread did in them). It is a script, not a test: no timing is asserted.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { makeNumberedPdf, openReport, pagesShown, personId, setField, torturePicture } from "../publish_support.mjs";
import { FRAME_GAPS, importedTree, invokeValue, pressButton, startSettledOn } from "../support.mjs";
import { writeGeneratedTree } from "./generatedTree.mjs";

const people = Number(process.env.KIVORA_BENCH_PEOPLE ?? 100_000);
const runs = 5;
const only = process.env.KIVORA_BENCH_ONLY;
const trace = process.env.KIVORA_BENCH_TRACE;
const home = mkdtempSync(join(tmpdir(), "kivora-bench-publish-"));
const tree = join(home, "Large.kvr");
const gedcom = join(home, "large.ged");
const deed = join(home, "deed.pdf");
// The index narrowed to about 100 pages, as a saved report.
const savedIndex = { id: "bench-index", name: "Surname7 index", kind: "individuals", rootId: null, options: { nameFilter: "Surname7, " } };

// With KIVORA_BENCH_TRACE set, installed in the page before the views open: a log of what the
// window's thread does (worker and port messages by their pdf.js action, posts, animation
// callbacks, the rendering after each frame's callbacks, and the stretches a zero timer waited),
// which each change prints beside its frames over 20 ms.
const TRACE = `
  if (!window.__trace) {
    const log = (window.__trace = []);
    const name = (data) => {
      if (data === null || typeof data !== "object") return typeof data;
      if (typeof data.action === "string") return data.action;
      if (data.stream !== undefined) return \`stream\${data.stream}\${data.chunk ? " chunk" : ""}\`;
      if (data.callback !== undefined) return \`reply\${data.callback}\`;
      return data.type ?? data.kind ?? Object.keys(data).slice(0, 2).join("+");
    };
    const timedCall = (what, work) => {
      const t = performance.now();
      try {
        return work();
      } finally {
        const d = performance.now() - t;
        if (d >= 0.5) log.push([t, d, what]);
      }
    };
    const wraps = new WeakMap();
    const wrap = (listener) => {
      if (typeof listener !== "function") return listener;
      let wrapped = wraps.get(listener);
      if (!wrapped) {
        wrapped = function (event) {
          return timedCall(\`on \${name(event.data)}\`, () => listener.call(this, event));
        };
        wraps.set(listener, wrapped);
      }
      return wrapped;
    };
    const watched = (target, type) => type === "message" && (target instanceof Worker || target instanceof MessagePort);
    const add = EventTarget.prototype.addEventListener;
    const remove = EventTarget.prototype.removeEventListener;
    EventTarget.prototype.addEventListener = function (type, listener, options) {
      return add.call(this, type, watched(this, type) ? wrap(listener) : listener, options);
    };
    EventTarget.prototype.removeEventListener = function (type, listener, options) {
      return remove.call(this, type, wraps.get(listener) ?? listener, options);
    };
    for (const Kind of [Worker, MessagePort]) {
      const post = Kind.prototype.postMessage;
      Kind.prototype.postMessage = function (data, ...rest) {
        return timedCall(\`post \${name(data)}\`, () => post.call(this, data, ...rest));
      };
      const property = Object.getOwnPropertyDescriptor(Kind.prototype, "onmessage");
      if (property?.set) {
        Object.defineProperty(Kind.prototype, "onmessage", {
          ...property,
          set(listener) {
            property.set.call(this, wrap(listener));
          },
        });
      }
    }
    const raf = window.requestAnimationFrame;
    window.requestAnimationFrame = (callback) => raf((time) => timedCall("raf", () => callback(time)));
    // Busy stretches of the window's thread: a timer loop's gaps.
    let last = performance.now();
    const tick = () => {
      const now = performance.now();
      if (now - last > 6) log.push([last, now - last, "busy"]);
      last = now;
      setTimeout(tick, 0);
    };
    setTimeout(tick, 0);
    // The rendering after each frame's callbacks: from the frame to the next task.
    const channel = new MessageChannel();
    let frameAt = 0;
    channel.port1.onmessage = () => log.push([frameAt, performance.now() - frameAt, "render"]);
    const frame = (time) => {
      frameAt = performance.now();
      channel.port2.postMessage(0);
      raf(frame);
    };
    raf(frame);
    // What changed in the page, each batch of changes as one entry.
    const described = (record) => {
      const element = record.target.nodeType === 1 ? record.target : record.target.parentElement;
      const where = \`\${element?.localName}.\${element?.classList?.[0] ?? ""}\`;
      return record.type === "attributes" ? \`\${record.attributeName} of \${where}\` : \`\${record.type} in \${where}\`;
    };
    new MutationObserver((records) => {
      const counts = new Map();
      for (const record of records) counts.set(described(record), (counts.get(described(record)) ?? 0) + 1);
      log.push([performance.now(), 0, \`dom \${[...counts].map(([what, count]) => \`\${what} ×\${count}\`).join(", ")}\`]);
    }).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  }
`;

// Toggles "Include print time" and records frame gaps until the new PDF's page 1 is drawn; gives
// [milliseconds to page 1, gaps].
function changeAndWait(driver) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     ${FRAME_GAPS}
     const check = [...document.querySelectorAll(".report-options label")].find((l) => l.textContent.trim() === "Include print time").querySelector("input");
     const started = performance.now();
     let gone = false;
     let drawnAt = 0;
     check.click();
     const gapsFrom = performance.now();
     frameGaps(document.body, 0, () => {
       // The earlier PDF's pages stay in view while the new one is made, no longer marked drawn.
       gone ||= !document.querySelector(".report-page canvas[data-page='1'][data-drawn]");
       if (gone && !drawnAt && document.querySelector(".report-page canvas[data-page='1'][data-drawn]")) drawnAt = performance.now();
       return drawnAt > 0;
     }, (result) => {
       const trace = (window.__trace ?? []).filter(([at]) => at >= started);
       if (window.__trace) window.__trace.length = 0;
       done([drawnAt - started, result.gaps.slice(1), { started, gapsFrom, gaps: result.gaps, trace, drawnAt }]);
     });`,
  );
}

// With KIVORA_BENCH_TRACE set: each frame over 20 ms of a change, with what the window's thread
// did in it (message handlers and posts by pdf.js action, animation callbacks, the rendering
// after them, busy stretches), from the trace the page keeps.
function printLongFrames({ started, gapsFrom, gaps, trace, drawnAt }) {
  let end = gapsFrom;
  const lines = [];
  for (const gap of gaps) {
    end += gap;
    if (gap <= 20) continue;
    const from = end - gap;
    const inside = new Map();
    for (const [at, ms, what] of trace) {
      if (at + ms < from || at > end) continue;
      const entry = inside.get(what) ?? [0, 0, 0];
      inside.set(what, [entry[0] + 1, entry[1] + ms, Math.max(entry[2], ms)]);
    }
    const parts = [...inside].filter(([what, [, total]]) => total >= 1 || what.startsWith("dom ")).sort((a, b) => b[1][1] - a[1][1]).map(([what, [count, total, most]]) => `${what} ${count}× ${total.toFixed(1)} (max ${most.toFixed(1)})`);
    lines.push(`    frame ${gap.toFixed(1)} ms ending at ${(end - started).toFixed(0)}: ${parts.join("; ")}`);
  }
  console.log(`   drawn at ${(drawnAt - started).toFixed(0)} ms; ${lines.length} frames over 20 ms\n${lines.join("\n")}`);
}

// The floor: as many frames of the same view with its progress line shown and nothing made.
function floorGaps(driver, frames) {
  return driver.executeAsyncScript(
    `const [frames, done] = [arguments[0], arguments[arguments.length - 1]];
     ${FRAME_GAPS}
     const line = document.querySelector(".report-pages-pane").appendChild(document.createElement("p"));
     line.className = "hint";
     line.textContent = "Preparing report… 40 %";
     frameGaps(document.body, 0, (gaps) => gaps.length > frames, (result) => {
       line.remove();
       done(result.gaps.slice(1));
     });`,
    frames,
  );
}

// Runs `start` (a script) and records frame gaps until `drawn` (an expression) holds; gives
// [milliseconds, gaps]. The opening's tree data is read while these frames are drawn.
function openWithFrames(driver, start, drawn) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     ${FRAME_GAPS}
     const started = performance.now();
     let drawnAt = 0;
     ${start};
     frameGaps(document.body, 0, () => {
       if (!drawnAt && (${drawn})) drawnAt = performance.now();
       return drawnAt > 0;
     }, (result) => {
       // The long frames' ends, and where the tree's data was then (the views' marks).
       const marks = performance.getEntriesByType("mark").filter((entry) => entry.startTime >= started && entry.name.startsWith("tree-"));
       let at = started;
       const long = result.gaps.map((gap) => [at += gap, gap]).filter(([, gap]) => gap > 100)
         .map(([end, gap]) => \`\${gap.toFixed(0)} ms ending at \${(end - started).toFixed(0)}\`);
       for (const entry of marks) performance.clearMarks(entry.name);
       done([drawnAt - started, result.gaps.slice(1), long.join(", "), marks.map((entry) => \`\${entry.name} \${(entry.startTime - started).toFixed(0)}\`).join(", ")]);
     });`,
  );
}

// The resident memory of the program's processes (those started with `home` as theirs), in MiB
// by process name.
function memory() {
  const byName = {};
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/environ`, "latin1").split("\0").includes(`HOME=${home}`)) continue;
      const status = readFileSync(`/proc/${pid}/status`, "latin1");
      const name = /^Name:\s+(.*)$/m.exec(status)[1];
      byName[name] = (byName[name] ?? 0) + Number(/^VmRSS:\s+(\d+)/m.exec(status)?.[1] ?? 0) / 1024;
    } catch {
      // A process that ended meanwhile, or another user's.
    }
  }
  return Object.entries(byName)
    .sort()
    .map(([name, mib]) => `${name} ${mib.toFixed(0)}`)
    .join(", ");
}

// Opens a view from the Collection's `category` by `start`, measured until `drawn`: gives the
// milliseconds, the longest frame and its ratio to the floor's of the view opened.
async function openFromCollection(driver, category, start, drawn) {
  await pressButton(driver, ".subnav button", "Collection");
  await pressButton(driver, ".publish-categories button", category);
  const [ms, gaps, long, marks] = await openWithFrames(driver, start, drawn);
  const floor = await floorGaps(driver, gaps.length);
  const longest = Math.max(...gaps);
  console.log(`  ${ms.toFixed(0)} ms, longest frame ${longest.toFixed(0)} ms; frames over 100 ms: ${long || "none"}; marks: ${marks}`);
  console.log(`  memory after, MiB: ${memory()}; load ${loadavg()[0].toFixed(1)}`);
  return { ms, longest, ratio: longest / Math.max(...floor) };
}

const openSavedIndex = (driver) =>
  openFromCollection(
    driver,
    "Saved Reports",
    `document.querySelector("ul[aria-label='Saved Reports'] button").dispatchEvent(new MouseEvent("dblclick", { bubbles: true }))`,
    `document.querySelector(".report-page canvas[data-page='1'][data-drawn]")`,
  );
const openNewBook = (driver) =>
  openFromCollection(
    driver,
    "Saved Books",
    `[...document.querySelectorAll(".publish-kinds button")].find((button) => button.textContent.trim() === "Create Book").click()`,
    `document.querySelector(".book-composer .report-page canvas[data-page='1'][data-drawn]") && /^\\d+ pages$/.test(document.querySelector(".book-composer .report-pages")?.textContent ?? "")`,
  );

// Five openings of a view, each to page 1 drawn, against the floor.
async function openings(driver, what, open) {
  console.log(`${people} people, opening ${what}, ${runs} times:`);
  const measured = [];
  for (let run = 0; run < runs; run += 1) measured.push(await open(driver));
  console.log(
    `${people} people, opening ${what} to page 1 drawn: median ${median(measured.map((m) => m.ms)).toFixed(0)} ms over ${runs}; ` +
      `longest frame meanwhile median ${median(measured.map((m) => m.longest)).toFixed(0)} ms, ×${median(measured.map((m) => m.ratio)).toFixed(2)} of the floor's; load ${loadavg()[0].toFixed(1)}`,
  );
}

// Five option changes, each to page 1 of the new PDF drawn, against the floor.
async function measure(driver, what) {
  // The page count follows the drawn page by a frame.
  const pages = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    const counted = () => {
      const text = document.querySelector(".report-output .report-pages")?.textContent ?? "";
      return /^\\d+ pages?$/.test(text) ? done(text) : setTimeout(counted, 50);
    };
    counted();`);
  if (trace) {
    const shown = await driver.executeScript(`const canvas = document.querySelector(".report-page canvas[data-page='1']");
      const zoom = Number(getComputedStyle(document.querySelector(".pdf-preview .report-pages")).zoom);
      return [canvas.clientWidth * zoom, canvas.width, devicePixelRatio, document.querySelectorAll(".report-page canvas[data-drawn]").length];`);
    console.log(`   page 1 shown ${shown[0].toFixed(0)} px wide, its canvas ${shown[1]} px (device pixel ratio ${shown[2]}), ${shown[3]} pages drawn`);
  }
  const measured = [];
  for (let run = 0; run < runs; run += 1) {
    const [ms, gaps, traced] = await changeAndWait(driver);
    if (trace) printLongFrames(traced);
    const floor = await floorGaps(driver, gaps.length);
    if (trace) console.log(`   floor: ${floor.filter((gap) => gap > 20).length} of ${floor.length} frames over 20 ms, longest ${Math.max(...floor).toFixed(1)} ms; change: ${gaps.filter((gap) => gap > 20).length} of ${gaps.length}, longest ${Math.max(...gaps).toFixed(1)} ms`);
    measured.push({ ms, share: share(gaps) / Math.max(share(floor), 1 / floor.length), longest: Math.max(...gaps) / Math.max(...floor) });
  }
  console.log(`${people} people, ${what} of ${pages}: option change to page 1 of the new PDF drawn, median ${median(measured.map((m) => m.ms)).toFixed(0)} ms over ${runs} (target < 10 s)`);
  console.log(
    `frames meanwhile against the floor (medians of ${runs}): share over 20 ms ×${median(measured.map((m) => m.share)).toFixed(2)} (target ≤ 1.25), ` +
      `longest ×${median(measured.map((m) => m.longest)).toFixed(2)} (target ≤ 1.5)`,
  );
  console.log(`load ${loadavg()[0].toFixed(1)}`);
}

// Waits for page 1 of the book's PDF drawn with more than `above` pages; gives the milliseconds.
const BOOK_DRAWN = `const started = performance.now();
  const count = () => Number(/^(\\d+) pages$/.exec(document.querySelector(".book-composer .report-pages")?.textContent ?? "")?.[1] ?? 0);
  const drawn = () => (document.querySelector(".book-composer .report-page canvas[data-page='1'][data-drawn]") && count() > above ? done(performance.now() - started) : setTimeout(drawn, 50));`;

// Chooses `value` in the composer's list `label` once it offers it.
const chooseIn = (driver, label, value) =>
  driver.executeAsyncScript(
    `const [label, value, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
     const wait = () => {
       const select = document.querySelector(".book-composer select[aria-label='" + label + "']");
       if (!select || !select.querySelector("option[value='" + value + "']")) return setTimeout(wait, 50);
       Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, value);
       select.dispatchEvent(new Event("change", { bubbles: true }));
       done();
     };
     wait();`,
    label,
    String(value),
  );

// A new book in the composer with a text page, the index of about 100 pages as a saved report,
// the picture and the PDF file; waits for its page 1 drawn.
async function openBook(driver, media) {
  await openNewBook(driver);
  await pressButton(driver, ".book-add-pages button", "Text page");
  await chooseIn(driver, "Saved publication", "r:bench-index");
  await chooseIn(driver, "Picture or PDF", media.picture);
  await chooseIn(driver, "Picture or PDF", media.pdf);
  // The index's pages and the PDF file's first 40 come on top of the opened book's.
  const composed = await driver.executeAsyncScript(
    `const [above, done] = [100, arguments[arguments.length - 1]];
     ${BOOK_DRAWN}
     drawn();`,
  );
  console.log(`${people} people, the last item added (the PDF file) to page 1 of the whole book drawn: ${composed.toFixed(0)} ms (target < 15 s); load ${loadavg()[0].toFixed(1)}`);
}

// The stages of the tree's data on its way to a report's worker, timed one by one in the page:
// the reply parsed by `invoke` (the back end's work, the shell's envelope, the parse on the
// window's thread), the structured clone a post of that data costs, and, where the bridge has it,
// the reply as text and a clone of the text (what a post of it costs instead).
async function stages(driver) {
  const timings = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const timed = (work) => { const started = performance.now(); const result = work(); return [performance.now() - started, result]; };
     const bridge = window.__KIVORA__;
     const asked = async (call) => { const started = performance.now(); const reply = await call(); return [performance.now() - started, reply]; };
     (async () => {
       const [parsed, data] = await asked(() => bridge.invoke("report_snapshot"));
       const [cloneData] = timed(() => structuredClone(data));
       let [longest, last, waiting] = [0, performance.now(), true];
       const frame = () => {
         longest = Math.max(longest, performance.now() - last);
         last = performance.now();
         if (waiting) requestAnimationFrame(frame);
       };
       requestAnimationFrame(frame);
       const [text, reply] = await asked(() => bridge.invoke("report_snapshot", {}, { text: true }));
       waiting = false;
       // A build without text replies answers with the parsed value.
       if (typeof reply !== "string") return done({ parsed, cloneData });
       const [parse] = timed(() => JSON.parse(reply));
       const [cloneText] = timed(() => structuredClone(reply));
       // The people as the worker gives them back to the page.
       const view = data.people.map((person) => ({ id: person.id, sex: person.sex, private: person.private, names: person.names.slice(0, 1), facts: (person.facts ?? []).filter((fact) => fact.tag === "BIRT" || fact.tag === "DEAT") }));
       const [cloneView] = timed(() => structuredClone(view));
       done({ parsed, cloneData, text, longest, parse, cloneText, cloneView, length: reply.length });
     })();`,
  );
  const ms = (value) => (value === undefined ? "—" : `${value.toFixed(0)} ms`);
  console.log(
    `${people} people, the snapshot's stages in the page: the reply by invoke ${ms(timings.parsed)}, a structured clone of it ${ms(timings.cloneData)}; ` +
      `the reply as text ${ms(timings.text)} (${((timings.length ?? 0) / 2 ** 20).toFixed(0)} Mi characters; longest frame meanwhile ${ms(timings.longest)}), ` +
      `JSON.parse ${ms(timings.parse)}, a clone of the text ${ms(timings.cloneText)}, of the people as the page keeps them ${ms(timings.cloneView)}; load ${loadavg()[0].toFixed(1)}`,
  );
}

// The index narrowed to about 100 pages, the descendants narrative and the book, each changed
// five times to its new PDF drawn; then the snapshot's stages.
async function reportsAndBook(app, media) {
  const { driver } = app;
  if (only === "book") {
    await openBook(driver, media);
    await measure(driver, "a book of a title page, contents, a text page, that index, a picture and 40 pages of a PDF file");
    return;
  }
  await pressButton(driver, ".subnav button", "Collection");
  await pressButton(driver, ".publish-categories button", "Person Reports");
  await pressButton(driver, ".publish-kinds button", "Index of Individuals");
  await pressButton(driver, ".publish-entry button", "Create Report");
  await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const wait = () => {
       const field = [...document.querySelectorAll(".report-options label")].find((l) => l.textContent.trim().startsWith("Name contains"))?.querySelector("input");
       if (!field) return setTimeout(wait, 50);
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, "Surname7, ");
       field.dispatchEvent(new Event("input", { bubbles: true }));
       const drawn = () => (document.querySelector(".report-page canvas[data-page='1'][data-drawn]") ? done() : setTimeout(drawn, 50));
       setTimeout(drawn, 1000);
     };
     wait();`,
  );
  await measure(driver, "the index");
  await openReport(app, "Genealogy Reports", "Descendant Report", true);
  await setField(driver, "Primary person", await personId(driver, "Person1 ", "Person1 "));
  await setField(driver, "Generations", 11);
  await setField(driver, "Format", "narrative");
  await pagesShown(driver);
  await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    const drawn = () => (document.querySelector(".report-page canvas[data-page='1'][data-drawn]") ? done() : setTimeout(drawn, 50));
    drawn();`);
  await measure(driver, "the descendants narrative");
  await openBook(driver, media);
  await measure(driver, "a book of a title page, contents, a text page, that index, a picture and 40 pages of a PDF file");
  await stages(driver);
}

const median = (values) => values.toSorted((a, b) => a - b)[Math.floor(values.length / 2)];
const share = (gaps) => gaps.filter((gap) => gap > 20).length / gaps.length;

try {
  writeGeneratedTree(gedcom, people, 10);
  if (only !== "open") await makeNumberedPdf(deed, 55);
  const media = {};
  await importedTree({
    home,
    tree,
    gedcom,
    // The openings alone need no media.
    more: async (driver) => {
      if (only === "open") return;
      const target = { kind: "person", id: await personId(driver, "Person1 ", "Person1 ") };
      media.picture = (await invokeValue(driver, "media_add", { sourcePath: torturePicture, target, caption: "Portrait" })).id;
      media.pdf = (await invokeValue(driver, "media_add", { sourcePath: deed, target, caption: "Deed" })).id;
    },
  });
  const app = await startSettledOn({ home, tree, scriptTimeout: 10 * 60 * 1000 });
  try {
    const { driver } = app;
    // The index as a saved report, opened from the list to its page 1 drawn.
    await invokeValue(driver, "ui_setting_set", { name: "publish.saved_reports", value: JSON.stringify([savedIndex]) });
    if (trace) await driver.executeScript(TRACE);
    await driver.executeScript(`[...document.querySelectorAll(".ws-tab")].find((tab) => tab.textContent.includes("Publish")).click();`);
    if (only !== "change" && only !== "book") {
      await openings(driver, "the saved index", openSavedIndex);
      await openings(driver, "the book composer (title page and contents)", openNewBook);
    }
    if (only !== "open") await reportsAndBook(app, media);
  } finally {
    await app.stop();
  }
} finally {
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}
