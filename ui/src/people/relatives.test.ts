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
  const base = { person_id: 7, nature: "birth", status: "", relationship_id: null, second: null };
  const typed = (sex: string) => ({ id: null, name: "New One", sex });
  const existing = (id: number) => ({ id, name: "", sex: "U" });
  it.each([
    ["a father to no parents", [], "father", { first: typed("M") }, { role: "parents", first: typed("M") }],
    ["a mother to no parents", [], "mother", { first: typed("F") }, { role: "parents", first: null, second: typed("F") }],
    // A parent set of one is completed: the new father before its parent, the mother after.
    ["a father beside a parent", [parent(9, "Unknown")], "father", { first: typed("M") }, { role: "parents", relationship_id: 20, first: typed("M"), second: existing(9) }],
    ["a mother after the parent", [parent(9, "Male")], "mother", { first: typed("F") }, { role: "parents", relationship_id: 20, first: existing(9), second: typed("F") }],
    ["a father beside a full set", [parent(3, "Female"), parent(4, "Unknown")], "father", { first: typed("M") }, { role: "parents", first: typed("M") }],
    ["both parents, the mother picked", [], "parents", { first: typed("M"), second: { id: 12, name: "", sex: "F" } }, { role: "parents", first: typed("M"), second: { id: 12, name: "", sex: "F" } }],
    ["a spouse, partnered", [], "spouse", { first: typed("U"), status: "partnered" }, { role: "spouse", first: typed("U"), status: "partnered" }],
    ["a spouse, married by default", [], "spouse", { first: typed("F") }, { role: "spouse", first: typed("F"), status: "married" }],
    ["an adopted child of a couple", [], "child", { first: typed("U"), coupleId: 30, nature: "adopted" }, { role: "child", relationship_id: 30, first: typed("U"), nature: "adopted" }],
    ["a picked child of the person alone", [], "child", { first: { id: 15, name: "", sex: "U" }, coupleId: null }, { role: "child", first: { id: 15, name: "", sex: "U" } }],
    ["a typed name in the slash form", [], "child", { first: { id: null, name: " Anna  /Berg/ ", sex: "F" } }, { role: "child", first: { id: null, name: "Anna Berg", sex: "F" } }],
  ] as const)("%s", (_label, parents, role, choices, shape) => {
    const request = attachRequest(person([...parents]), role, choices);
    expect(request).toEqual({ ...base, ...shape });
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
