// The shell's page bridge script, run against a stand-in for WebKit's message handler.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

const script = readFileSync(new URL("../../../app/src/platform/bridge.js", import.meta.url), "utf8")
  .replace("__KIVORA_LABEL__", '"main"')
  .replace("__KIVORA_MAY_LISTEN__", "true")
  .replace("__KIVORA_KEY__", '"k"');

interface Bridge {
  invoke(command: string, args?: unknown, options?: { text: boolean }): Promise<unknown>;
}

// The bridge of a page whose every command is answered with `reply`.
function bridgeAnswering(reply: string): { bridge: Bridge; sent: unknown[] } {
  const sent: unknown[] = [];
  const page: Record<string, unknown> = {
    webkit: { messageHandlers: { ipc: { postMessage: (message: unknown) => (sent.push(message), Promise.resolve(reply)) } } },
    addEventListener: () => {},
  };
  new Function("window", "atob", script)(page, atob);
  return { bridge: page.__KIVORA__ as Bridge, sent };
}

describe("the page bridge's text replies", () => {
  it.each([
    ["the shell's envelope", '{"ok":true,"value":{"people":[{"id":1}]}}', '{"people":[{"id":1}]}'],
    ["an envelope written otherwise", '{ "value": [1, 2], "ok": true }', "[1,2]"],
    ["no value", '{"ok":true}', "null"],
  ])("give the value's JSON text from %s", async (_, reply, text) => {
    const { bridge, sent } = bridgeAnswering(reply);
    await expect(bridge.invoke("report_snapshot", { parts: ["a"] }, { text: true })).resolves.toBe(text);
    expect(sent).toEqual([{ command: "report_snapshot", args: '{"parts":["a"]}', key: "k" }]);
  });

  it.each([
    ["a failure", '{"ok":false,"error":"No tree is open"}', "No tree is open"],
    ["binary data", '{"ok":true,"bytes":"AAE="}', "The reply is binary data, not text"],
  ])("reject %s with its message, as invoke does", async (_, reply, message) => {
    const { bridge } = bridgeAnswering(reply);
    await expect(bridge.invoke("report_snapshot", {}, { text: true })).rejects.toBe(message);
    if (!reply.includes("bytes")) await expect(bridge.invoke("report_snapshot")).rejects.toBe(message);
  });
});
