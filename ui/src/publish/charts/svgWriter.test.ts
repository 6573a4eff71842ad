import { describe, expect, it } from "vitest";
import { ancestry, built, chartOf } from "../../testing/chartFixture";
import { defaultChartOptions } from "./chartOptions";
import { pageSvg, pageWindow, posterSvg, type DrawInput } from "./svgWriter";

describe("poster pages", () => {
  const changes = { generations: 6, scale: 300 };
  const chart = built(chartOf(ancestry(6), "verticalPedigree", changes));
  const input: DrawInput = { layout: chart.layout, paging: chart.paging, options: { ...defaultChartOptions("verticalPedigree"), ...changes }, fonts: chart.fonts, title: chart.title };
  const boxesOf = (svg: string) => new Set([...svg.matchAll(/data-box="(\d+)"/g)].map((match) => Number(match[1])));

  it("carry only the boxes their window meets, and every box is on a page", () => {
    expect(chart.paging.pages.length).toBeGreaterThan(3);
    const sheet = chart.layout.sheets[0];
    const seen = new Set<number>();
    chart.paging.pages.forEach((page, at) => {
      const shown = boxesOf(pageSvg(input, at));
      const window = pageWindow(chart.paging, page);
      for (const box of sheet.boxes) {
        const meets = box.x + box.width >= window.left && box.x <= window.right && box.y + box.height >= window.top && box.y <= window.bottom;
        expect(shown.has(box.index), `box ${box.index} on page ${page.number}`).toBe(meets);
      }
      shown.forEach((index) => seen.add(index));
    });
    expect(seen.size).toBe(sheet.boxes.length);
    expect(boxesOf(posterSvg(input)).size).toBe(sheet.boxes.length);
    expect(boxesOf(pageSvg(input, 0)).size).toBeLessThan(sheet.boxes.length / 2);
  });
});
