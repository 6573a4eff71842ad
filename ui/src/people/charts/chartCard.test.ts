import { describe, expect, it } from "vitest";
import { cardCorner, type StageRect } from "./chartCard";

const STAGE = { width: 800, height: 600 };
const CARD = { width: 260, height: 120 };
const box = (left: number, top: number, width = 180, height = 56): StageRect => ({ left, top, width, height });

describe("the card's corner", () => {
  it.each<[string, StageRect | null, string]>([
    ["no box drawn yet", null, "top-right"],
    ["a box at the left middle, as a pedigree's person stands", box(20, 272), "top-right"],
    ["a box under the top right corner", box(600, 20), "bottom-right"],
    ["boxes under both right corners' reach: a tall box down the right side", box(560, 0, 200, 600), "top-left"],
    ["a box zoomed past the whole stage: the corner that hides least", { left: -100, top: 100, width: 1000, height: 900 }, "top-right"],
    ["a box scrolled out of sight above", box(600, -300), "top-right"],
  ])("%s", (_, node, corner) => {
    expect(cardCorner(node, STAGE, CARD)).toBe(corner);
  });
});
