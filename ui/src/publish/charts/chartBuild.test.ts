import { describe, expect, it } from "vitest";
import { ancestry, built, chartOf } from "../../testing/chartFixture";
import { reportData } from "../../testing/reportFixture";
import { tooManyBookPages, tooManyBoxes, tooManyPages } from "./limits";
import { pngSize } from "./pngSize";

describe("the chart's title", () => {
  const data = reportData([
    { id: 1, given: "Anna", surname: "Berg" },
    { id: 2, given: "Hidden", surname: "Person", private: true },
  ]);

  it("is the label for the primary person, or the typed title with withheld names replaced", () => {
    expect(built(chartOf(data, "verticalPedigree", { privatizeLiving: false })).title).toBe("Vertical Pedigree Chart for Anna Berg");
    expect(built(chartOf(data, "verticalPedigree", { title: "Anna and Hidden Person" })).title).toBe("Anna and Private");
  });

  it("asks for a primary person when there is none", () => {
    expect(chartOf(data, "hourglass", {}, 2)).toEqual({ message: "Select a primary person for the chart." });
  });
});

describe("limit messages", () => {
  it.each([
    [tooManyBoxes(65535, false).message, "This chart has 65,535 boxes, more than the 20,000 that can be drawn. Choose fewer generations."],
    [tooManyPages(1234, false).message, "This chart needs 1,234 pages, more than the 1,000 that can be printed. Choose Fit to one page, a smaller scale, or fewer generations."],
    [tooManyBookPages(true).message, "This chart needs more than 1,000 pages in Book layout. Choose more generations per page, Poster or Fit to one page, or fewer generations or turn off Include empty branches."],
  ])("%s", (message, expected) => {
    expect(message).toBe(expected);
  });
});

describe("the PNG size", () => {
  it.each([
    // Letter landscape: 150 dots per inch.
    [792, 612, 1650, 1275],
    // Wide poster: a side at most 16,384 pixels.
    [792 * 20, 612, 16384, 633],
    // Large on both sides: at most 120,000,000 pixels.
    [792 * 12, 612 * 16, 10792, 11119],
  ])("of %d × %d points is %d × %d pixels", (width, height, pixelsWide, pixelsHigh) => {
    const size = pngSize(width, height);
    expect([size.width, size.height]).toEqual([pixelsWide, pixelsHigh]);
    expect(size.dpi).toBeLessThanOrEqual(150);
    expect(size.width * size.height).toBeLessThanOrEqual(120_000_000);
  });

  it("keeps the poster's proportions", () => {
    const chart = built(chartOf(ancestry(3), "verticalPedigree", { generations: 3 }));
    const size = pngSize(chart.paging.pageWidth * chart.paging.columns, chart.paging.pageHeight * chart.paging.rows);
    expect(size.width / size.height).toBeCloseTo((chart.paging.pageWidth * chart.paging.columns) / (chart.paging.pageHeight * chart.paging.rows), 2);
  });
});
