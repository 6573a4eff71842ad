// The Surname Report's model of a tree of 100,000 generated people, from the loaded data: the
// people model with privacy applied, inclusion, sorting and the tally. Target: under 1 s.
import { bench, describe } from "vitest";
import { DEFAULT_DATE_PREFERENCES } from "../format/dateDisplay";
import { fact, reportData } from "../testing/reportFixture";
import { buildReport } from "./buildReport";
import { defaultOptions } from "./reportOptions";

const PEOPLE = 100_000;
const data = reportData(
  Array.from({ length: PEOPLE }, (_, index) => ({
    id: index + 1,
    given: `Given${index % 500}`,
    surname: `Surname${index % 997}`,
    sex: index % 2 ? "M" : "F",
    facts: [fact("BIRT", `${1 + (index % 28)} MAR ${1700 + (index % 300)}`), fact("DEAT", `${1760 + (index % 300)}`)],
  })),
);

describe("report models of 100,000 people", () => {
  bench("the Surname Report", () => {
    buildReport(data, { kind: "surname", options: { ...defaultOptions(2026), privatizeLiving: true }, primaryId: null, currentYear: 2026, prefs: DEFAULT_DATE_PREFERENCES });
  });
});
