import { afterEach, describe, expect, it, vi } from "vitest";
import { describeCheck } from "./dateCheck";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetModules();
});

describe("describeCheck", () => {
  it.each([
    [{ normalized: "4 DEC 2020", error: null, notes: [] }, "4 DEC 2020"],
    [{ normalized: "1/2/2000", error: null, notes: ["Read as 1 February."] }, "1/2/2000 (Read as 1 February.)"],
    [{ normalized: null, error: null, notes: [] }, "No date entered."],
    [{ normalized: null, error: "Not a date.", notes: [] }, "Not a date."],
  ])("%j reads %s", (check, text) => {
    expect(describeCheck(check)).toBe(text);
  });
});

describe("the bridge", () => {
  it("rejects at once with a clear text when there is no back end", async () => {
    const { invoke, NO_BACKEND, backendAvailable } = await import("./bridge");
    expect(backendAvailable).toBe(false);
    await expect(invoke("date_check", { text: "" })).rejects.toBe(NO_BACKEND);
  });

  it("sends the command and its arguments to the shell and passes its text on", async () => {
    const calls: unknown[] = [];
    vi.stubGlobal("__KIVORA__", {
      label: "tree-3",
      invoke: (command: string, args: unknown) => {
        calls.push([command, args]);
        return Promise.reject("Command foo not found");
      },
      listen: () => Promise.resolve(() => {}),
    });
    const { checkDate } = await import("./dateCheck");
    const { currentWindowLabel, failureText } = await import("./bridge");
    expect(currentWindowLabel()).toBe("tree-3");
    const failure = await checkDate("5/6/1900", true).catch(failureText);
    expect(failure).toBe("Command foo not found");
    expect(calls).toEqual([["date_check", { text: "5/6/1900", monthFirst: true }]]);
  });
});
