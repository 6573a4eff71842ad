import { describe, expect, it } from "vitest";
import { tooltipText } from "./personTooltip";

describe("a person's hover text", () => {
  it.each([
    ["all parts, the home country left off", { name: "Anna Berg", birth_date: "1890", birth_place: "Oslo, Norway", marriage_date: "1912", marriage_place: "Bergen, Norway", spouse: "Per Dahl", death_date: "1970", death_place: "Stockholm, Sweden" }, "Anna Berg B: 1890, Oslo M: 1912, Bergen (Per Dahl) D: 1970, Stockholm, Sweden"],
    ["no name, only the home country", { name: " ", death_place: "Norway" }, "(unnamed)"],
    ["a place that only ends like the home country", { name: "Ola", birth_place: "South Norway" }, "Ola B: South Norway"],
    ["only the name", { name: "Per Dahl", spouse: "" }, "Per Dahl"],
  ])("%s", (_, tip, wanted) => {
    expect(tooltipText(tip, "Norway")).toBe(wanted);
  });
});
