import { describe, expect, it } from "vitest";
import { allFactSubjects, criterionReady, finishedCriterion, listedValues, NEW_CRITERION, subjectConditions, withCondition, withSubject } from "./criteria";

describe("the criteria offered", () => {
  it.each([
    ["name", null, ["contains", "notContains", "equals", "notEquals", "blank", "notBlank"]],
    ["fact:SEX", null, ["equals", "notEquals"]],
    ["fact:BIRT", "date", ["equals", "notEquals", "before", "after", "blank", "notBlank", "contains", "notContains"]],
    ["fact:BIRT", "place", ["contains", "notContains", "equals", "notEquals", "blank", "notBlank"]],
    ["fact:BURI", "any", ["exists", "notExists"]],
    ["media", null, ["exists", "notExists"]],
    ["spouseCount", null, ["equals", "notEquals", "greaterThan", "lessThan"]],
    ["unionType", null, ["equals", "notEquals"]],
    ["notes", null, ["contains", "notContains", "equals", "notEquals", "blank", "notBlank"]],
  ])("%s (%s) takes its comparisons", (subject, field, conditions) => {
    expect(subjectConditions(subject, field)).toEqual(conditions);
  });

  it("lists Name, Sex and the fact types by label, without the types' own Name and Sex", () => {
    const types = [
      { tag: "OCCU", name: "Occupation" },
      { tag: "NAME", name: "Name" },
      { tag: "BIRT", name: "Birth" },
      { tag: "SEX", name: "Sex" },
    ];
    expect(allFactSubjects(types)).toEqual([
      ["fact:BIRT", "Birth"],
      ["fact:NAME", "Name"],
      ["fact:OCCU", "Occupation"],
      ["fact:SEX", "Sex"],
    ]);
  });

  it("starts a new subject on its first comparison and value, keeping the switches", () => {
    const switched = { ...NEW_CRITERION, matchAll: false, alternate: true, value: "Tudor" };
    expect(withSubject(switched, "childType", null)).toEqual({ subject: "childType", field: null, condition: "equals", value: "birth", matchAll: false, alternate: true });
    expect(withSubject(switched, "fact:DEAT", null)).toMatchObject({ field: "date", condition: "equals", value: "" });
    expect(withCondition(withSubject(switched, "sex", null), "contains").condition).toBe("equals");
    expect(listedValues("unionStatus")?.map(([, label]) => label)).toContain("Annulled");
  });

  it("needs a value only where the comparison takes one, and drops it where it does not", () => {
    const blank = { ...NEW_CRITERION, condition: "blank", value: "kept" };
    expect([criterionReady({ ...NEW_CRITERION, value: "  " }), criterionReady({ ...blank, value: "" }), finishedCriterion(blank).value]).toEqual([false, true, ""]);
  });
});
