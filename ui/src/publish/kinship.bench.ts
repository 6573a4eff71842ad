// The Kinship Report's model over a generated tree of 100,000 people, from the loaded data: the
// people model, every person's terms to someone of the last generation, the sort by kinship.
// Target: under 5 s.
import { bench, describe } from "vitest";
import { DEFAULT_DATE_PREFERENCES } from "../format/dateDisplay";
import { generatedFamilies } from "../testing/generatedFamilies";
import { buildReport } from "./buildReport";
import { defaultOptions } from "./reportOptions";

const PEOPLE = 100_000;
const data = generatedFamilies(PEOPLE);

describe("the Kinship Report of 100,000 people", () => {
  bench(
    "terms, degrees and the sort by kinship",
    () => {
      const options = { ...defaultOptions(2026), civilCanon: true, showDeath: true, sortByKinship: true };
      buildReport(data, { kind: "kinship", options, primaryId: PEOPLE, currentYear: 2026, prefs: DEFAULT_DATE_PREFERENCES });
    },
    { iterations: 3, warmupIterations: 0, time: 0 },
  );
});
