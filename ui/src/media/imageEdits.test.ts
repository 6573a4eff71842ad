import { describe, expect, it } from "vitest";
import { cropFraction, DEFAULT_EDITS, parseStoredEdits, rotated, validEdits, type ImageEdits } from "./imageEdits";
import { drawPlan, withoutColourProfile } from "./drawing";

const edits = (more: Partial<ImageEdits>): ImageEdits => ({ ...DEFAULT_EDITS, ...more });

describe("image edits", () => {
  it.each([
    [{}, true],
    [{ rotation: 270, left: 0.99 }, true],
    [{ rotation: 45 }, false],
    [{ rotation: 360 }, false],
    [{ left: 1 }, false],
    [{ top: -0.01 }, false],
    [{ left: 0.6, right: 0.6 }, false],
    [{ left: 0.5, right: 0.49, top: 0.5, bottom: 0.49 }, true],
    [{ top: 0.5, bottom: 0.5 }, false],
    [{ bottom: Number.NaN }, false],
    [{ right: Number.POSITIVE_INFINITY }, false],
  ])("%j valid: %s", (more, valid) => {
    expect(validEdits(edits(more))).toBe(valid);
  });

  it("reads typed percent, 100 and text being out of range", () => {
    expect([cropFraction(""), cropFraction("10"), cropFraction(" 99 ")]).toEqual([0, 0.1, 0.99]);
    expect(validEdits(edits({ left: cropFraction("100") }))).toBe(false);
    expect(validEdits(edits({ left: cropFraction("1e1") }))).toBe(false);
  });

  it("turns a quarter at a time, left from 0 giving 270", () => {
    expect(rotated(DEFAULT_EDITS, 270).rotation).toBe(270);
    expect(rotated(edits({ rotation: 270 }), 90).rotation).toBe(0);
  });

  it.each([
    ["", DEFAULT_EDITS],
    ["not json", DEFAULT_EDITS],
    ['{"rotation":90,"left":0.1,"top":0.0,"right":0.0,"bottom":0.2}', edits({ rotation: 90, left: 0.1, bottom: 0.2 })],
    ["[180,0.0,0.25,0.0,0.0]", edits({ rotation: 180, top: 0.25 })],
    ['{"rotation":90,"left":0.7,"top":0.0,"right":0.7,"bottom":0.0}', DEFAULT_EDITS],
    ['{"rotation":90,"left":null,"top":0.0,"right":0.0,"bottom":0.0}', DEFAULT_EDITS],
    ["[90,0.1]", DEFAULT_EDITS],
    ["null", DEFAULT_EDITS],
  ])("stored %s reads as %j", (text, expected) => {
    expect(parseStoredEdits(text)).toEqual(expected);
  });
});

describe("drawing geometry", () => {
  it("cuts the kept rectangle from the original", () => {
    const plan = drawPlan(1000, 500, edits({ left: 0.1, top: 0.2, right: 0.3, bottom: 0.4 }), 4096);
    expect(plan.cut).toMatchObject({ x: 100, y: 100, height: 200 });
    expect(plan.cut.width).toBeCloseTo(600, 9);
    expect([plan.width, plan.height]).toEqual([600, 200]);
  });

  it.each([
    [0, 800, 400, 800, 400],
    [90, 400, 800, 800, 400],
    [180, 800, 400, 800, 400],
    [270, 400, 800, 800, 400],
  ])("at %i° the output is %i × %i, drawn %i × %i before the turn", (rotation, width, height, drawnWidth, drawnHeight) => {
    expect(drawPlan(800, 400, edits({ rotation }), 4096)).toMatchObject({ width, height, drawnWidth, drawnHeight, rotation });
  });

  it("scales the longer output side to the limit, never up, never below 1 px", () => {
    expect(drawPlan(1600, 1200, DEFAULT_EDITS, 400)).toMatchObject({ width: 400, height: 300 });
    expect(drawPlan(1200, 1600, edits({ rotation: 90 }), 400)).toMatchObject({ width: 400, height: 300, drawnWidth: 300, drawnHeight: 400 });
    expect(drawPlan(100, 50, DEFAULT_EDITS, 400)).toMatchObject({ width: 100, height: 50 });
    expect(drawPlan(10000, 2, DEFAULT_EDITS, 400)).toMatchObject({ width: 400, height: 1 });
    expect(drawPlan(3, 3, edits({ left: 0.9 }), 400)).toMatchObject({ width: 1, height: 3 });
  });

  it("draws the default edits as the whole picture, unturned", () => {
    expect(drawPlan(640, 480, DEFAULT_EDITS, 4096)).toMatchObject({ cut: { x: 0, y: 0, width: 640, height: 480 }, rotation: 0 });
  });
});

describe("thumbnail files", () => {
  // A marker segment: FF, its code, a length that counts itself, then its data.
  const segment = (code: number, data: string) => [0xff, code, (data.length + 2) >> 8, (data.length + 2) & 0xff, ...[...data].map((c) => c.charCodeAt(0))];
  const start = [0xff, 0xd8];
  const jfif = segment(0xe0, "JFIF\0");
  const profile = segment(0xe2, "ICC_PROFILE\0\x01\x01sRGB");
  const other = segment(0xe2, "MPF\0");
  const scan = [...segment(0xda, "\x01"), 0x12, 0xff, 0xe2, 0x34, 0xff, 0xd9];
  it.each([
    ["drops the colour profile, keeps the rest", [...start, ...jfif, ...profile, ...other, ...scan], [...start, ...jfif, ...other, ...scan]],
    ["leaves a file without one as it is", [...start, ...jfif, ...scan], [...start, ...jfif, ...scan]],
    ["leaves a segment running past the end as it is", [...start, ...jfif, 0xff, 0xe2, 0x40, 0x00, 0x49], [...start, ...jfif, 0xff, 0xe2, 0x40, 0x00, 0x49]],
  ])("%s", (_what, file, kept) => {
    expect(withoutColourProfile(new Uint8Array(file)).flatMap((part) => [...part])).toEqual(kept);
  });
});
