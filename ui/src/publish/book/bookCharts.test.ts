import { describe, expect, it } from "vitest";
import { DEFAULT_DATE_PREFERENCES } from "../../format/dateDisplay";
import { CURRENT_YEAR, fact, reportData } from "../../testing/reportFixture";
import { ChartBuilder } from "../charts/chartBuild";
import { defaultChartOptions } from "../charts/chartOptions";
import { buildBookChart, drawBookChart } from "./bookCharts";

// A dead child and father, and a living mother masked when the book privatizes.
const data = reportData(
  [
    { id: 1, given: "Ada", surname: "Stone", facts: [fact("BIRT", "1880"), fact("DEAT", "1950")] },
    { id: 2, given: "Carl", surname: "Stone", sex: "M", facts: [fact("BIRT", "1850"), fact("DEAT", "1920")] },
    { id: 3, given: "Lena", surname: "Young", sex: "F", facts: [fact("BIRT", "1990")] },
  ],
  [{ id: 1001, partners: [2, 3], children: [1] }],
);
const definition = (pictures: boolean) => ({ id: "c1", name: "Ada's line", kind: "verticalPedigree" as const, rootId: 1, options: { ...defaultChartOptions("verticalPedigree"), generations: 2, pictures } });
const build = (pictures: boolean) => buildBookChart(new ChartBuilder(data), definition(pictures), { includePrivate: false, privatizeLiving: true }, CURRENT_YEAR, DEFAULT_DATE_PREFERENCES);

describe("a book's chart item", () => {
  it("wants the portraits of its unmasked boxes only, and none without pictures", () => {
    const [withPictures, without] = [build(true), build(false)];
    expect("shown" in withPictures && [withPictures.shown.sort(), withPictures.portraits]).toEqual([[1, 2], [1, 2]]);
    expect("shown" in without && [without.shown.sort(), without.portraits]).toEqual([[1, 2], []]);
  });

  it("draws the gathered portraits in their boxes, cropped as the preference says", () => {
    const address = "data:image/jpeg;base64,AAAA";
    const drawn = (crop: boolean) => {
      const content = drawBookChart(build(true), { pictures: [[2, address]], crop });
      return "pages" in content ? content.pages.map((page) => page.svg).join("") : "";
    };
    expect(drawn(true)).toContain(`<image href="${address}"`);
    expect(drawn(true)).toContain("slice");
    expect(drawn(false)).toContain("xMidYMid meet");
    expect(drawn(true).match(/<image /g)).toHaveLength(1);
  });
});
