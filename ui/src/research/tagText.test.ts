import { describe, expect, it } from "vitest";
import { createLabel, splitTags, TAG_DOTS, tagDot, tagHint } from "./tagText";

describe("the research tags' texts", () => {
  it.each([
    [null, null],
    [0, TAG_DOTS[0]],
    [3, TAG_DOTS[3]],
    [7, TAG_DOTS[2]],
    [-6, TAG_DOTS[1]],
  ])("colour %s has the dot %s", (color, dot) => {
    expect(tagDot(color)).toBe(dot);
  });

  it.each([
    ["Ann Lee", true, "Choose a tag to attach it to Ann Lee or remove it.", "Create and attach tag"],
    ["Ann Lee", false, "Click a tag to attach it to or remove it from Ann Lee.", "Create and attach tag"],
    [null, true, "Open a person to attach or remove research tags.", "Create tag"],
    [null, false, "Select a person in People to attach or remove research tags.", "Create tag"],
  ])("with %s current, modern %s", (person, modern, hint, create) => {
    expect(tagHint(person, modern)).toBe(hint);
    expect(createLabel(person)).toBe(create);
  });

  it("splits the tags into the person's and the others, in the list's order", () => {
    const all = [1, 2, 3, 4].map((id) => ({ id, name: `T${id}` }));
    const [attached, others] = splitTags(all, [all[3], all[1]]);
    expect(attached.map((tag) => tag.id)).toEqual([2, 4]);
    expect(others.map((tag) => tag.id)).toEqual([1, 3]);
  });
});
