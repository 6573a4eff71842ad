// The classes of fact types as the fact-type dialogs name them.
import { isIndividualClass } from "../records/factTypeEditor";

export const FACT_CLASSES: readonly [string, string][] = [
  ["person_event", "Individual event"],
  ["person_attribute", "Individual fact"],
  ["relationship_event", "Shared event"],
  ["relationship_attribute", "Shared fact"],
];

export function factClassLabel(factClass: string): string {
  const known = FACT_CLASSES.find(([code]) => code === factClass);
  if (known) return known[1];
  return `${isIndividualClass(factClass) ? "Individual" : "Shared"}${factClass.endsWith("lds") ? " LDS" : " fact"}`;
}

export const NEW_FACT_SENTENCE = "[person] <[value] >< on [date]>< in [place]>.";
