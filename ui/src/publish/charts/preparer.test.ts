import { describe, expect, it } from "vitest";
import { reportData } from "../../testing/reportFixture";
import { built, chartOf } from "../../testing/chartFixture";
import { preparerLines, withPreparer } from "./preparer";

describe("the preparer block", () => {
  it.each([
    [{ name: " Anna Nowak ", address: "1 Main St\nSpringfield", phone: "555-0100", email: "anna@example.org" }, ["Prepared by: Anna Nowak", "1 Main St", "Springfield", "555-0100", "anna@example.org"]],
    [{ name: "", address: "\r\n", phone: "", email: "a@b.c" }, ["a@b.c"]],
    [{ name: "", address: "", phone: "", email: "" }, []],
  ])("reads %j as its lines", (info, lines) => {
    expect(preparerLines(info)).toEqual(lines);
  });

  it("goes under everything on the first sheet and leaves the laid-out chart as it was", () => {
    const data = reportData([{ id: 1, given: "Tom", sex: "M" }, { id: 2, given: "Adam", sex: "M" }], [{ id: 10, partners: [2, null], children: [1] }]);
    const chart = built(chartOf(data, "relationship", { relationFrom: 2 }));
    const sheet = chart.layout.sheets[0];
    const before = JSON.stringify(chart.layout);
    const added = withPreparer(chart.layout, ["Prepared by: Anna", "Springfield"], chart.fonts).sheets[0];
    expect(JSON.stringify(chart.layout)).toBe(before);
    const [prepared, town] = added.texts.slice(-2);
    expect([prepared.text, town.text, prepared.x]).toEqual(["Prepared by: Anna", "Springfield", 0]);
    const bottom = Math.max(...sheet.boxes.map((box) => box.y + box.height), ...sheet.texts.map((text) => text.y));
    expect(prepared.y - chart.fonts.label.size).toBeGreaterThan(bottom);
    expect(town.y).toBeGreaterThan(prepared.y);
    expect(added.height).toBeGreaterThan(town.y);
    expect(withPreparer(chart.layout, [], chart.fonts)).toBe(chart.layout);
  });
});
