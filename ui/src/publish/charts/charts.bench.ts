// Charts of a generated tree of 100,000 people: an extended family chart of over 5,000 boxes laid
// out with its first pages drawn (target under 1 s), and the refusal of a vertical pedigree over
// the 20,000-box limit (target under 200 ms). The people index is built once, as a snapshot's is.
import { bench, describe } from "vitest";
import { DEFAULT_DATE_PREFERENCES } from "../../format/dateDisplay";
import { fact, reportData, type CoupleSpec, type PersonSpec } from "../../testing/reportFixture";
import { makeMeasurer } from "./boxContent";
import { ChartBuilder } from "./chartBuild";
import { defaultChartOptions } from "./chartOptions";
import { chartFonts, chartSpacing } from "./chartStyle";
import { extendedFamilyChart } from "./layouts/extendedFamily";
import { paginate } from "./paging";
import { pageSvg } from "./svgWriter";

const PEOPLE = 100_000;
const people: PersonSpec[] = [];
const couples: CoupleSpec[] = [];
const person = (sex: string) => {
  const id = people.length + 1;
  people.push({ id, given: `Given${id % 500}`, surname: `Surname${id % 997}`, sex, facts: [fact("BIRT", `${1700 + (id % 300)}`), fact("DEAT", `${1760 + (id % 300)}`)] });
  return id;
};
// One founder's line: every descendant marries and has two children, for eleven generations.
let row = [person("M")];
for (let generation = 0; generation < 11; generation += 1) {
  const next: number[] = [];
  for (const id of row) {
    const spouse = person(generation % 2 ? "M" : "F");
    const children = [person("M"), person("F")];
    couples.push({ id: couples.length + 1, partners: [id, spouse], children });
    next.push(...children);
  }
  row = next;
}
while (people.length < PEOPLE) person(people.length % 2 ? "M" : "F");
const data = reportData(people, couples);
const builder = new ChartBuilder(data);
const request = { currentYear: 2026, prefs: DEFAULT_DATE_PREFERENCES };
const options = { ...defaultChartOptions("extendedFamily"), generations: 0, descendantGenerations: 15 };
const index = builder.peopleIndex({ ...request, options });
const fonts = chartFonts(options, "extendedFamily");
const input = { kind: "extendedFamily" as const, index, options, primaryId: 1, measurer: makeMeasurer(index, options, fonts, "extendedFamily"), fonts, spacing: chartSpacing(options, "extendedFamily") };

describe("charts of 100,000 people", () => {
  bench(`an extended family chart of ${extendedFamilyChart(input).boxCount} boxes, laid out, its first three pages drawn`, () => {
    const layout = extendedFamilyChart(input);
    const paging = paginate(layout, options, "extendedFamily", fonts);
    const draw = { layout, paging, options, fonts, title: "Extended Family Chart" };
    for (let page = 0; page < Math.min(3, paging.pages.length); page += 1) pageSvg(draw, page);
  });

  bench("the refusal of a vertical pedigree of 15 generations with empty branches", () => {
    const outcome = builder.build({ ...request, kind: "verticalPedigree", options: { ...defaultChartOptions("verticalPedigree"), generations: 15 }, primaryId: 2000 });
    if (!("message" in outcome)) throw new Error("the chart was not refused");
  });
});
