// The sentences of the relationship calculator, read from `tools_relationship`'s reply.
import type { PersonSummary } from "../backend/records";

export interface RelationshipFinding {
  term: string;
  kind: string;
  generations?: [number, number] | null;
  nature?: string | null;
  common_ancestors: PersonSummary[];
  path: PersonSummary[];
}

export interface RelationshipReport {
  first: PersonSummary;
  second: PersonSummary;
  relationships: RelationshipFinding[];
}

const names = (people: readonly PersonSummary[]) => people.map((person) => person.display_name).join(" and ");
const natureText = (finding: RelationshipFinding) => (finding.nature ? ` (${finding.nature} link)` : "");

export function relationshipHeadline({ first, second, relationships }: RelationshipReport): string {
  const [finding] = relationships;
  if (!finding) return `${second.display_name} is not related to ${first.display_name}.`;
  if (finding.kind === "self") return `Both selections are ${first.display_name}.`;
  return `${second.display_name} is ${first.display_name}'s ${finding.term}${natureText(finding)}.`;
}

// "Common ancestors: A and B", or null when the finding names none.
export function commonAncestorsLine(finding: RelationshipFinding): string | null {
  const ancestors = finding.common_ancestors;
  if (ancestors.length === 0) return null;
  return `Common ${ancestors.length === 1 ? "ancestor" : "ancestors"}: ${names(ancestors)}`;
}

// The lines under "Also related as:", one a further finding.
export function furtherLines(report: RelationshipReport): string[] {
  return report.relationships.slice(1).map((finding) => `${finding.term}${natureText(finding)} through ${names(finding.common_ancestors)}`);
}
