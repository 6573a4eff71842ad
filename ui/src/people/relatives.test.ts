import { describe, expect, it } from "vitest";
import type { PersonRecord, Relative } from "../records/model";
import { attachRequest, canAddParent, relativeName } from "./relatives";

const parent = (id: number, sex: string, relationship = 20, preferred = false): Relative => ({ person: { id, display_name: `P${id}`, sex }, relationship_id: relationship, preferred });
const person = (parents: Relative[]): PersonRecord => ({ id: 7, parents }) as PersonRecord;

describe("adding parents", () => {
  it.each([
    ["no parents", [], true, true],
    ["one of unknown sex", [parent(3, "Unknown")], true, true],
    ["a father", [parent(3, "Male")], false, true],
    ["a mother", [parent(4, "Female")], true, false],
    ["two parents", [parent(3, "Unknown"), parent(4, "Unknown")], false, false],
    // The preferred set counts, not the first.
    ["a full first set, a preferred set of one", [parent(3, "Male"), parent(4, "Female"), parent(5, "Female", 21, true)], true, false],
  ] as const)("with %s: father %s, mother %s", (_label, parents, father, mother) => {
    const shown = person([...parents]);
    expect([canAddParent(shown, "father"), canAddParent(shown, "mother")]).toEqual([father, mother]);
  });
});

describe("the attach_relative request", () => {
  const base = { person_id: 7, nature: "birth", status: "" };
  it.each([
    ["a father to no parents", [], "father", null, { role: "parents", first: { name: "New One", sex: "Male" } }],
    ["a mother to no parents", [], "mother", null, { role: "parents", second: { name: "New One", sex: "Female" } }],
    ["a father beside a parent", [parent(9, "Unknown")], "father", null, { role: "parents", first: { name: "New One", sex: "Male" }, second: { id: 9 } }],
    ["a mother after the parent", [parent(9, "Male")], "mother", null, { role: "parents", first: { id: 9 }, second: { name: "New One", sex: "Female" } }],
    ["a spouse", [], "spouse", null, { role: "spouse", first: { name: "New One", sex: "" } }],
    ["a child of the shown couple", [], "child", 30, { role: "child", relationship_id: 30, first: { name: "New One", sex: "" } }],
    ["a child of the person alone", [], "child", null, { role: "child", first: { name: "New One", sex: "" } }],
  ] as const)("%s", (_label, parents, role, couple, shape) => {
    const request = attachRequest(person([...parents]), role, "New One", couple);
    // Sent as JSON, so an absent relative is no key at all.
    expect(JSON.parse(JSON.stringify(request))).toEqual({ ...base, ...shape });
  });
});

describe("the name of a new relative", () => {
  it.each([
    ["  Siri   Dahl ", "Siri Dahl"],
    ["Anna Maria /Berg/", "Anna Maria Berg"],
    [" // ", ""],
  ])("%j is sent as %j", (typed, sent) => {
    expect(relativeName(typed)).toBe(sent);
  });
});
