import { describe, expect, it } from "vitest";
import { commonAncestorsLine, furtherLines, relationshipHeadline, type RelationshipFinding } from "./relationship";

const person = (id: number, display_name: string) => ({ id, display_name });
const [ANNE, BEN, CARL, DORA] = [person(1, "Anne"), person(2, "Ben"), person(3, "Carl"), person(4, "Dora")];
const finding = (change: Partial<RelationshipFinding>): RelationshipFinding => ({ term: "first cousin", kind: "cousin", common_ancestors: [CARL], path: [BEN, CARL, ANNE], ...change });
const report = (...relationships: RelationshipFinding[]) => ({ first: ANNE, second: BEN, relationships });

describe("the relationship calculator's sentences", () => {
  it.each([
    ["no finding", report(), "Ben is not related to Anne."],
    ["the same person", report(finding({ kind: "self", term: "self" })), "Both selections are Anne."],
    ["a blood relative", report(finding({})), "Ben is Anne's first cousin."],
    ["a link of a nature", report(finding({ nature: "adopted" })), "Ben is Anne's first cousin (adopted link)."],
  ])("heads %s", (_case, given, headline) => {
    expect(relationshipHeadline(given)).toBe(headline);
  });

  it("names one or more common ancestors, and the further findings through theirs", () => {
    expect(commonAncestorsLine(finding({}))).toBe("Common ancestor: Carl");
    expect(commonAncestorsLine(finding({ common_ancestors: [CARL, DORA] }))).toBe("Common ancestors: Carl and Dora");
    expect(commonAncestorsLine(finding({ common_ancestors: [] }))).toBeNull();
    const more = report(finding({}), finding({ term: "second cousin", nature: "step", common_ancestors: [CARL, DORA] }), finding({ term: "nephew", common_ancestors: [DORA] }));
    expect(furtherLines(more)).toEqual(["second cousin (step link) through Carl and Dora", "nephew through Dora"]);
  });
});
