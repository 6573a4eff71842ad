import { describe, expect, it } from "vitest";
import { escapePlain, listSelection, parseMarkup, wrapSelection } from "./noteMarkup";

const all = (text: string) => ({ text, start: 0, end: text.length });

describe("note markup", () => {
  it("bolds each line of a selection over two lines, and takes the marks off again", () => {
    const bold = wrapSelection({ text: "  one \ntwo\n", start: 0, end: 10 }, "bold");
    expect(bold.text).toBe("  **one** \n**two**\n");
    expect(wrapSelection(bold, "bold").text).toBe("  one \ntwo\n");
    // Nothing selected: a pair of marks with the caret between them.
    expect(wrapSelection({ text: "ab", start: 2, end: 2 }, "underline")).toEqual({ text: "ab____", start: 4, end: 4 });
    expect(wrapSelection(all("**x**"), "italic").text).toBe("***x***");
  });

  it("escapes a plain note's marks as it becomes markup, the selection moving with the text", () => {
    const escaped = escapePlain({ text: "5 * 3 a__b \\_ c_d", start: 4, end: 17 });
    expect(escaped.text).toBe("5 \\* 3 a\\_\\_b \\\\_ c_d");
    expect(escaped.text.slice(escaped.start, escaped.end)).toBe("3 a\\_\\_b \\\\_ c_d");
    expect(parseMarkup(escaped.text)).toEqual([{ kind: "paragraph", content: ["5 * 3 a__b \\_ c_d"] }]);
  });

  it("makes and removes lists over whole lines, numbering from one", () => {
    const numbered = listSelection({ text: "- a\n\nb", start: 1, end: 5 }, "numbers");
    expect(numbered.text).toBe("1. a\n\n2. b");
    expect(listSelection(numbered, "numbers").text).toBe("a\n\nb");
    expect(listSelection(all("a\n- b"), "bullets").text).toBe("- a\n- b");
  });

  it("reads paragraphs, lists that start at their first number, and nested marks", () => {
    expect(parseMarkup("**bold *and* it** __u__\n3. c\n4. d\n- e\n\n\\*not\\*")).toEqual([
      { kind: "paragraph", content: [{ style: "bold", children: ["bold ", { style: "italic", children: ["and"] }, " it"] }, " ", { style: "underline", children: ["u"] }] },
      { kind: "numbers", start: 3, items: [["c"], ["d"]] },
      { kind: "bullets", start: 1, items: [["e"]] },
      { kind: "paragraph", content: ["*not*"] },
    ]);
    expect(parseMarkup("a * b")).toEqual([{ kind: "paragraph", content: ["a * b"] }]);
  });
});
