import { describe, expect, it } from "vitest";
import { roughWidth, textWidth, wrapText } from "./textMeasure";

describe("measuring texts", () => {
  it.each([
    ["A", 667],
    ["'", 191],
    ["`", 333],
    [" ", 278],
    ["–", 556],
    ["é", 600],
    ["Ab", 667 + 556],
  ])("%j is %d thousandths of the size wide", (text, units) => {
    expect(textWidth(text, { size: 10 })).toBeCloseTo(units / 100, 6);
  });

  it("widens bold by 8 % and the serif font by 6 %", () => {
    const plain = textWidth("Victoria", { size: 9 });
    expect(textWidth("Victoria", { size: 9, bold: true })).toBeCloseTo(plain * 1.08, 6);
    expect(textWidth("Victoria", { size: 9, bold: true, serif: true })).toBeCloseTo(plain * 1.08 * 1.06, 6);
  });

  it("takes a text as characters × size × 0.55 for the chart's extent", () => {
    expect(roughWidth("Héllo", 10)).toBeCloseTo(27.5, 6);
  });
});

describe("wrapping", () => {
  const style = { size: 10 };
  it("breaks between words within the width", () => {
    const lines = wrapText("Alexandrina Victoria of Kent", 60, style);
    expect(lines.length).toBeGreaterThan(1);
    for (const line of lines) expect(textWidth(line, style)).toBeLessThanOrEqual(60);
    expect(lines.join(" ")).toBe("Alexandrina Victoria of Kent");
  });

  it("cuts a word longer than a line and ends a name cut at two lines with an ellipsis", () => {
    expect(wrapText("Wolfeschlegelsteinhausen", 40, style).every((line) => textWidth(line, style) <= 40)).toBe(true);
    const two = wrapText("Maria Theresia Walburga Amalia Christina of Austria", 60, style, 2);
    expect(two).toHaveLength(2);
    expect(two[1].endsWith("…")).toBe(true);
    expect(textWidth(two[1], style)).toBeLessThanOrEqual(60);
  });

  it("gives one empty line for an empty text", () => {
    expect(wrapText("  ", 50, style)).toEqual([""]);
  });
});
