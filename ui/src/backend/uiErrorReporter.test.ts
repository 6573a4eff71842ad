// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetModules();
});

// A fresh copy of the module inside a shell that records what the page invokes.
async function reporterInShell() {
  const calls: [string, unknown][] = [];
  vi.stubGlobal("__KIVORA__", {
    label: "main",
    invoke: (command: string, args: unknown) => {
      calls.push([command, args]);
      return Promise.reject("the back end is busy");
    },
    listen: () => Promise.resolve(() => {}),
  });
  const module = await import("./uiErrorReporter");
  return { calls, ...module };
}

function rejection(reason: unknown): Event {
  const event = new Event("unhandledrejection");
  Object.assign(event, { reason });
  return event;
}

describe("UiErrorReporter", () => {
  it("reports errors and rejections once each, however often it is installed", async () => {
    const { calls, installUiErrorReporter } = await reporterInShell();
    installUiErrorReporter();
    installUiErrorReporter();
    const error = new TypeError("x is not a function");
    window.dispatchEvent(new ErrorEvent("error", { error, message: "ignored" }));
    window.dispatchEvent(new ErrorEvent("error", { message: "Script error." }));
    window.dispatchEvent(rejection(new RangeError("Invalid array length")));
    window.dispatchEvent(rejection("plain text"));
    await Promise.resolve();
    expect(calls).toEqual([
      ["report_ui_error", { message: "TypeError: x is not a function", stack: error.stack ?? null }],
      ["report_ui_error", { message: "Script error.", stack: null }],
      ["report_ui_error", { message: "RangeError: Invalid array length", stack: expect.any(String) }],
      ["report_ui_error", { message: "plain text", stack: null }],
    ]);
  });

  it("does nothing in a plain browser", async () => {
    const listen = vi.spyOn(window, "addEventListener");
    const { installUiErrorReporter } = await import("./uiErrorReporter");
    installUiErrorReporter();
    expect(listen).not.toHaveBeenCalled();
  });
});
