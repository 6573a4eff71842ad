// The years of a person's life that a timeline asks historical events for.
import { yearOf } from "../format/dateDisplay";
import { storedDateText, type Fact } from "./model";

function earliest(facts: readonly Fact[], tags: readonly string[]): number | undefined {
  for (const tag of tags) {
    const years = facts.filter((fact) => fact.tag === tag).flatMap((fact) => yearOf(storedDateText(fact)) ?? []);
    if (years.length > 0) return Math.min(...years);
  }
  return undefined;
}

// From the first of birth, christening or baptism to the first of death, burial or cremation;
// without an end, a hundred years on but not past this year. No start, no range.
export function timelineRange(facts: readonly Fact[], currentYear: number): { from: number; to: number } | null {
  const from = earliest(facts, ["BIRT", "CHR", "BAPM"]);
  if (from === undefined) return null;
  const to = earliest(facts, ["DEAT", "BURI", "CREM"]) ?? Math.min(from + 100, currentYear);
  return { from, to: Math.max(from, to) };
}
