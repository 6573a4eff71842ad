// Pages of any other origin never load, so they can never invoke a command.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { after, before, test } from "node:test";
import { APP_ORIGIN, invokeFromPage, screenshot, useApp } from "../support.mjs";

let server;
let requests = 0;
let address;

before(async () => {
  server = createServer((request, response) => {
    requests += 1;
    response.setHeader("Content-Type", "text/html");
    response.end("<script>window.webkit.messageHandlers.ipc.postMessage({command:'date_check',args:'{}'})</script>");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  address = `http://127.0.0.1:${server.address().port}/`;
});
after(() => server?.close());
const app = useApp();

test("the main frame does not navigate to another origin", async () => {
  const { driver } = app;
  await driver.manage().setTimeouts({ pageLoad: 3000 });
  await driver.get(address).catch(() => {});
  await driver.executeScript(`window.location.href = ${JSON.stringify(address)};`);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  assert.ok((await driver.getCurrentUrl()).startsWith(`${APP_ORIGIN}/`));
  assert.equal(requests, 0);
  await screenshot(driver, "origins");
});

test("no frame loads another origin", async () => {
  const { driver } = app;
  await driver.executeScript(`
    const frame = document.createElement("iframe");
    frame.src = ${JSON.stringify(address)};
    document.body.appendChild(frame);`);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  assert.equal(requests, 0);
  // The page itself still reaches the back end.
  const reply = await invokeFromPage(driver, "date_check", { text: "1900" });
  assert.equal(reply.value.normalized, "1900");
  // The refused frame goes, so that the shared check of what the page loaded passes.
  await driver.executeScript(`document.querySelector("iframe").remove();`);
});
