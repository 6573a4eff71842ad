import { describe, expect, it } from "vitest";
import { referenceExample, turnOffQuestion, type RefScheme } from "./references";

const scheme = (change: Partial<RefScheme>): RefScheme => ({ enabled: true, format: "number", affix: "", ...change });

describe("the reference number schemes", () => {
  it.each([
    [scheme({}), "Example: 1, 2, …"],
    [scheme({ format: "prefix", affix: "P-" }), "Example: P-1, P-2, …"],
    [scheme({ format: "suffix", affix: "a" }), "Example: 1a, 2a, …"],
    [scheme({ enabled: false, format: "prefix", affix: "P-" }), "No automatic person numbers"],
  ])("shows %o as its example", (given, text) => {
    expect(referenceExample(given, "individual")).toBe(text);
  });

  it("asks only when numbering that was on goes off, naming the kinds concerned", () => {
    const on = { individual: scheme({}), relationship: scheme({}) };
    const off = { individual: scheme({ enabled: false }), relationship: scheme({ enabled: false }) };
    expect(turnOffQuestion(on, on)).toBeNull();
    expect(turnOffQuestion(off, on)).toBeNull();
    expect(turnOffQuestion(on, { ...on, relationship: off.relationship })).toBe("Turning off automatic numbering removes the automatic Relationship IDs from every record. Manual IDs are kept. Continue?");
    expect(turnOffQuestion(on, off)).toBe("Turning off automatic numbering removes the automatic Person IDs and Relationship IDs from every record. Manual IDs are kept. Continue?");
  });
});
