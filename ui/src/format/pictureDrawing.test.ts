import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { drawEdited } from "./pictureDrawing";
import { DEFAULT_EDITS, type ImageEdits } from "./pictureEdits";

// A small raster standing in for the engine's canvas: each pixel a colour letter, drawn by
// sampling the source at every output pixel's centre through the context's turn and offset.
type Grid = string[][];

// Where the upright picture's pixel (x, y) is stored, for each orientation tag, in a file of
// stored size width × height.
const STORED: Record<number, (x: number, y: number, width: number, height: number) => [number, number]> = {
  1: (x, y) => [x, y],
  2: (x, y, width) => [width - 1 - x, y],
  3: (x, y, width, height) => [width - 1 - x, height - 1 - y],
  4: (x, y, _width, height) => [x, height - 1 - y],
  5: (x, y) => [y, x],
  6: (x, y, _width, height) => [y, height - 1 - x],
  7: (x, y, width, height) => [width - 1 - y, height - 1 - x],
  8: (x, y, width) => [width - 1 - y, x],
};

const quarterTurned = (tag: number) => tag >= 5;

function upright(stored: Grid, tag: number, x: number, y: number): string {
  const [storedX, storedY] = STORED[tag](x, y, stored[0].length, stored.length);
  return stored[storedY][storedX];
}

class FakeCanvas {
  width = 0;
  height = 0;
  pixels: Grid = [];
  getContext(): FakeContext {
    if (this.pixels.length !== this.height) this.pixels = Array.from({ length: this.height }, () => Array<string>(this.width).fill("."));
    return new FakeContext(this);
  }
  pixel(x: number, y: number): string {
    return this.pixels[y][x];
  }
  text(): string {
    return this.pixels.map((row) => row.join("")).join("/");
  }
}

// A decoded JPEG as the engine holds it: the stored pixels and the file's orientation tag. Its
// size is the upright one. Drawn whole it is upright; a part is cut from the stored pixels by
// the same numbers (its sides swapped by a quarter-turn tag) and that part is then turned.
class FakeImage {
  constructor(
    readonly stored: Grid,
    readonly tag: number,
  ) {}
  get width(): number {
    return quarterTurned(this.tag) ? this.stored.length : this.stored[0].length;
  }
  get height(): number {
    return quarterTurned(this.tag) ? this.stored[0].length : this.stored.length;
  }
  part(x: number, y: number, width: number, height: number): Grid {
    const [storedWidth, storedHeight] = quarterTurned(this.tag) ? [height, width] : [width, height];
    return this.stored.slice(y, y + storedHeight).map((row) => row.slice(x, x + storedWidth));
  }
}

class FakeContext {
  // The canvas point of a user point (u, v): (a u + c v + e, b u + d v + f).
  private matrix = [1, 0, 0, 1, 0, 0];
  constructor(private readonly canvas: FakeCanvas) {}
  translate(x: number, y: number): void {
    const [a, b, c, d, e, f] = this.matrix;
    this.matrix = [a, b, c, d, a * x + c * y + e, b * x + d * y + f];
  }
  rotate(angle: number): void {
    const [a, b, c, d, e, f] = this.matrix;
    const [cos, sin] = [Math.cos(angle), Math.sin(angle)];
    this.matrix = [a * cos + c * sin, b * cos + d * sin, c * cos - a * sin, d * cos - b * sin, e, f];
  }
  drawImage(source: FakeCanvas | FakeImage, ...numbers: number[]): void {
    const [sx, sy, sw, sh, dx, dy, dw, dh] = numbers.length === 8 ? numbers : [0, 0, source.width, source.height, ...numbers];
    const whole = sx === 0 && sy === 0 && sw === source.width && sh === source.height;
    const sample = this.sampler(source, whole ? null : [sx, sy, sw, sh]);
    const [a, b, c, d, e, f] = this.matrix;
    const determinant = a * d - b * c;
    for (let y = 0; y < this.canvas.height; y += 1) {
      for (let x = 0; x < this.canvas.width; x += 1) {
        const [px, py] = [x + 0.5 - e, y + 0.5 - f];
        const u = (d * px - c * py) / determinant;
        const v = (a * py - b * px) / determinant;
        const [s, t] = [(u - dx) / dw, (v - dy) / dh];
        if (s >= 0 && s < 1 && t >= 0 && t < 1) this.canvas.pixels[y][x] = sample(Math.floor(s * sw), Math.floor(t * sh));
      }
    }
  }
  // The colour at (x, y) of the drawn source rectangle, or of the whole source when none.
  private sampler(source: FakeCanvas | FakeImage, rect: number[] | null): (x: number, y: number) => string {
    const [sx, sy] = rect ?? [0, 0];
    if (source instanceof FakeCanvas) return (x, y) => source.pixel(sx + x, sy + y);
    const drawn = rect ? source.part(sx, sy, rect[2], rect[3]) : source.stored;
    return (x, y) => upright(drawn, source.tag, x, y);
  }
}

// Stored pixels whose four quadrants differ: red, green over blue, yellow.
const STORED_PICTURE: Grid = ["RRGG", "BBYY"].map((row) => [...row]);

const edits = (changes: Partial<ImageEdits>): ImageEdits => ({ ...DEFAULT_EDITS, ...changes });

function drawn(tag: number, changes: Partial<ImageEdits>): string {
  const picture = new FakeImage(STORED_PICTURE, tag) as unknown as HTMLImageElement;
  return (drawEdited(picture, edits(changes), 4096) as unknown as FakeCanvas).text();
}

describe("drawing a turned photograph", () => {
  beforeEach(() => {
    vi.stubGlobal("document", { createElement: () => new FakeCanvas() });
    vi.stubGlobal("HTMLImageElement", FakeImage);
  });
  afterEach(() => vi.unstubAllGlobals());

  // The upright picture, then the right half the crop keeps, then that half turned right.
  it.each([
    [1, "RRGG/BBYY", "GG/YY", "YG/YG"],
    [2, "GGRR/YYBB", "RR/BB", "BR/BR"],
    [3, "YYBB/GGRR", "BB/RR", "RB/RB"],
    [4, "BBYY/RRGG", "YY/GG", "GY/GY"],
    [5, "RB/RB/GY/GY", "B/B/Y/Y", "YYBB"],
    [6, "BR/BR/YG/YG", "R/R/G/G", "GGRR"],
    [7, "YG/YG/BR/BR", "G/G/R/R", "RRGG"],
    [8, "GY/GY/RB/RB", "Y/Y/B/B", "BBYY"],
  ])("orientation %i: upright %s, cut %s, turned %s", (tag, whole, cut, turned) => {
    expect(drawn(tag, {})).toBe(whole);
    expect(drawn(tag, { left: 0.5 })).toBe(cut);
    expect(drawn(tag, { left: 0.5, rotation: 90 })).toBe(turned);
  });

  it("cuts the top and bottom of the upright picture", () => {
    expect(drawn(6, { top: 0.5 })).toBe("YG/YG");
    expect(drawn(3, { bottom: 0.5 })).toBe("YYBB");
  });
});
