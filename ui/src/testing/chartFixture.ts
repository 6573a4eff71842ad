// Small trees for the chart tests: a full ancestry numbered as an ahnentafel (the father of n
// is 2n, the mother 2n + 1, their couple 1000 + n), and the chart built from it.
import { DEFAULT_DATE_PREFERENCES } from "../format/dateDisplay";
import { ChartBuilder, type ChartOutcome } from "../publish/charts/chartBuild";
import type { ChartKey } from "../publish/charts/chartKinds";
import { defaultChartOptions, type ChartOptions } from "../publish/charts/chartOptions";
import type { ReportData } from "../publish/reportData";
import { CURRENT_YEAR, fact, reportData, type CoupleSpec, type PersonSpec } from "./reportFixture";

export function ancestry(generations: number, skip: ReadonlySet<number> = new Set()): ReportData {
  const people: PersonSpec[] = [];
  const couples: CoupleSpec[] = [];
  const last = 2 ** (generations + 1) - 1;
  for (let n = 1; n <= last; n += 1) {
    if (skip.has(n)) continue;
    people.push({ id: n, given: `Given${n}`, surname: `Family${n}`, sex: n === 1 ? "U" : n % 2 === 0 ? "M" : "F", facts: [fact("BIRT", `${2000 - 25 * Math.floor(Math.log2(n))}`), fact("DEAT", "2050")] });
    const [father, mother] = [2 * n, 2 * n + 1];
    if (2 * n <= last) couples.push({ id: 1000 + n, partners: [skip.has(father) ? null : father, skip.has(mother) ? null : mother], children: [n] });
  }
  return reportData(people, couples);
}

export function chartOf(data: ReportData, kind: ChartKey, changes: Partial<ChartOptions> = {}, primaryId = 1): ChartOutcome {
  const options = { ...defaultChartOptions(kind), ...changes };
  return new ChartBuilder(data).build({ kind, options, primaryId, currentYear: CURRENT_YEAR, prefs: DEFAULT_DATE_PREFERENCES });
}

export function built(outcome: ChartOutcome) {
  if ("message" in outcome) throw new Error(outcome.message);
  return outcome.chart;
}
