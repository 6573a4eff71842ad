// The page's content policy: a script that reaches the page finds nowhere outside the program to
// load from and no way to run a script the program did not build. What the policy refuses, WebKit
// reports on the console; each test takes those reports as its own and checks that they are the
// refusals it caused. The map and the PDF preview, which work under the same policy, have their
// own tests (placemap, pdfpreview), which fail on any refusal.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { after, afterEach, before, test } from "node:test";
import { checkPage, startApp, until } from "../support.mjs";

let server;
let address;
const requested = [];
let app;

before(async () => {
  server = createServer((request, response) => {
    requested.push(request.url);
    response.setHeader("Content-Type", request.url.endsWith(".js") ? "text/javascript" : "image/png");
    response.end(request.url.endsWith(".js") ? "window.__ran = 'http';" : "");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  address = `http://127.0.0.1:${server.address().port}`;
  app = await startApp();
});
afterEach(async () => {
  if (app?.driver) await checkPage(app);
});
after(async () => {
  await app?.stop();
  server?.close();
});

// The console's reports since the last look, which must all be refusals by the policy. They
// reach the test through the driver's log after the page's own events, so it waits for `count`.
async function refusals(count) {
  const lines = [];
  await until(() => {
    lines.push(...app.consoleProblems());
    return lines.length >= count;
  }, `${count} refusals on the console`);
  const others = lines.filter((line) => !/CONSOLE SECURITY ERROR Refused to/.test(line));
  assert.deepEqual(others, [], "the console reported only the policy's refusals");
  return lines;
}

test("the page and its scripts come with the policy", async () => {
  const policy = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    fetch("/").then((answer) => done(answer.headers.get("content-security-policy")), (error) => done(String(error)));`);
  assert.match(policy, /^default-src 'none'; script-src 'sha256-[A-Za-z0-9+/]+=*'/);
  assert.doesNotMatch(policy, /'unsafe-inline'|'unsafe-eval'/);
  assert.match(policy, /, script-src kivora:\/\/localhost 'wasm-unsafe-eval'$/);
  const integrity = await app.driver.executeScript(
    `return document.querySelector("script[type=module]").getAttribute("integrity");`,
  );
  assert.ok(policy.includes(`'${integrity}'`), "the page's script is allowed by its hash");
});

test("an http image is refused before any request leaves the program", async () => {
  const outcome = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const image = document.createElement("img");
     image.onload = () => done("loaded");
     image.onerror = () => done("refused");
     image.src = arguments[0];
     document.body.appendChild(image);`,
    `${address}/pixel.png`,
  );
  assert.equal(outcome, "refused");
  await app.driver.executeScript(`document.querySelector("img[src^='http:']").remove();`);
  const reports = await refusals(1);
  assert.ok(reports.some((line) => line.includes(`${address}/pixel.png`) && line.includes("img-src")), reports.join("\n"));
  assert.deepEqual(requested, []);
});

test("no script runs that the program did not build", async () => {
  // Each refusal is also an event of the page's own; the test waits for one of each kind.
  const outcome = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const refused = new Set();
     const kinds = ["inline", "blob", "data", "http", "eval"];
     const settle = () => {
       if (!kinds.every((kind) => refused.has(kind))) return;
       document.removeEventListener("securitypolicyviolation", seen);
       document.querySelectorAll("script.planted").forEach((script) => script.remove());
       done({ ran: window.__ran ?? null, evaluated, refused: [...refused].sort() });
     };
     const seen = (event) => {
       refused.add(kinds.find((kind) => event.blockedURI.startsWith(kind)) ?? event.blockedURI);
       settle();
     };
     document.addEventListener("securitypolicyviolation", seen);
     const plant = (fill) => {
       const script = document.createElement("script");
       script.className = "planted";
       fill(script);
       document.head.appendChild(script);
     };
     plant((script) => (script.textContent = "window.__ran = 'inline';"));
     plant((script) => (script.src = URL.createObjectURL(new Blob(["window.__ran = 'blob';"], { type: "text/javascript" }))));
     plant((script) => (script.src = "data:text/javascript,window.__ran='data';"));
     plant((script) => (script.src = arguments[0]));
     let evaluated = "no";
     try {
       evaluated = String(eval("'yes'"));
     } catch {}`,
    `${address}/script.js`,
  );
  assert.deepEqual(outcome, { ran: null, evaluated: "no", refused: ["blob", "data", "eval", "http", "inline"] });
  await refusals(4);
  assert.deepEqual(requested, []);
});
