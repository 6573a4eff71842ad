import { describe, expect, it } from "vitest";
import { indexName } from "./indexNames";

describe("names in the index", () => {
  it.each([
    ["Anna Maria Berg", "family", "Berg, Anna Maria"],
    ["Anna Maria Berg", "given", "Anna Maria Berg"],
    ["  Victoria  ", "family", "Victoria"],
    ["Person #12", "family", "#12, Person"],
    ["", "family", "(unnamed)"],
    ["   ", "given", "(unnamed)"],
  ] as const)("%j in the %s order reads %j", (name, sort, shown) => {
    expect(indexName(name, sort)).toBe(shown);
  });
});
