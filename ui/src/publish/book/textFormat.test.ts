import { describe, expect, it } from "vitest";
import { inlineRuns, parseText, textNodes } from "./textFormat";

const plain = (text: string) => ({ text, bold: false, italics: false });

describe("the book text format", () => {
  it.each([
    ["# Origins", { kind: "heading", level: 1, runs: [plain("Origins")] }],
    ["### Deep", { kind: "heading", level: 3, runs: [plain("Deep")] }],
    ["#### four", { kind: "line", runs: [plain("#### four")] }],
    ["#nospace", { kind: "line", runs: [plain("#nospace")] }],
    ["- one", { kind: "bullet", runs: [plain("one")] }],
    ["* two", { kind: "bullet", runs: [plain("two")] }],
    ["-dash", { kind: "line", runs: [plain("-dash")] }],
  ])("reads %j", (line, paragraph) => {
    expect(parseText(line)).toEqual([paragraph]);
  });

  it("marks bold italic, bold and italic runs and leaves a lone asterisk", () => {
    expect(inlineRuns("a ***b*** c **d** e *f* 2 * 3")).toEqual([
      plain("a "),
      { text: "b", bold: true, italics: true },
      plain(" c "),
      { text: "d", bold: true, italics: false },
      plain(" e "),
      { text: "f", bold: false, italics: true },
      plain(" 2 * 3"),
    ]);
  });

  it("prints bullets with their mark, headings bold and larger, and keeps empty lines", () => {
    const nodes = textNodes("# Head\n- item **x**\n\nlast", 10);
    expect(nodes[0]).toMatchObject({ bold: true, fontSize: 14 });
    expect(nodes[1]!.text).toEqual(["• ", { text: "item " }, { text: "x", bold: true }]);
    expect(nodes[2]!.text).toBe(" ");
    expect(nodes).toHaveLength(4);
  });
});
