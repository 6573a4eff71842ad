import { describe, expect, it } from "vitest";
import { renderSentence, sentenceError, UNPAIRED } from "./sentence";

describe("checking a sentence as it is typed", () => {
  it.each([
    ["[person] was born< on [date]>< in [place]>.", null],
    ["[Person] worked as [VALUE].", null],
    ["[person] <was> born>", UNPAIRED],
    ["[person] was born< on <[date]>>", UNPAIRED],
    ["[person] was born< on [date]", UNPAIRED],
    ["[person] met [friend] at [venue]< with [friend]>.", "Unknown value: [friend], [venue]"],
  ])("%s", (sentence, error) => {
    expect(sentenceError(sentence)).toBe(error);
  });
});

describe("rendering a sentence", () => {
  const values = { person: "Anna Berg", date: "1900", place: "", value: "", description: "a farmer" };
  it.each([
    ["an optional part whose values are all known stays", "[person] was born< on [date]>.", "Anna Berg was born on 1900."],
    ["one with an unknown value goes whole", "[person] was born< on [date]>< in [place]> .", "Anna Berg was born on 1900."],
    ["value falls back to description", "[person] was [value]; then [age].", "Anna Berg was a farmer; then."],
    ["white space is tidied", "  [person]   lived ,  [place] .", "Anna Berg lived,."],
    ["nothing known gives nothing", "<[place]>", ""],
  ])("%s", (_label, sentence, shown) => {
    expect(renderSentence(sentence, values)).toBe(shown);
  });
});
