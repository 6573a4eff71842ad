import { inflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { writePng } from "./pngWriter";

// The CRC of a chunk, bit by bit, as the PNG standard gives it.
function crc(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (const byte of bytes) {
    c ^= byte;
    for (let k = 0; k < 8; k += 1) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return (c ^ 0xffffffff) >>> 0;
}

function chunksOf(png: Uint8Array) {
  const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
  const chunks: { type: string; data: Uint8Array; crcGood: boolean }[] = [];
  for (let at = 8; at < png.length; ) {
    const length = view.getUint32(at);
    const typed = png.subarray(at + 4, at + 8 + length);
    chunks.push({ type: String.fromCharCode(...typed.subarray(0, 4)), data: typed.subarray(4), crcGood: view.getUint32(at + 8 + length) === crc(typed) });
    at += 12 + length;
  }
  return chunks;
}

// A picture whose every pixel tells its place.
const pixel = (x: number, y: number) => [(x * 37) & 255, (y * 11) & 255, (x + y) & 255, 255];

describe("writing a PNG a band of rows at a time", () => {
  it.each([
    [7, 10, 3],
    [5, 4, 4],
    [1, 1, 8],
  ])("writes %i × %i pixels in bands of %i rows that read back exactly", async (width, height, bandRows) => {
    const asked: [number, number][] = [];
    const png = await writePng(width, height, bandRows, async (top, count) => {
      asked.push([top, count]);
      const band = new Uint8ClampedArray(width * count * 4);
      for (let y = 0; y < count; y += 1) for (let x = 0; x < width; x += 1) band.set(pixel(x, top + y), (y * width + x) * 4);
      return band;
    });
    expect([...png.subarray(0, 8)]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    const chunks = chunksOf(png);
    const types = chunks.map((entry) => entry.type);
    expect([types[0], types.at(-1), types.slice(1, -1).every((type) => type === "IDAT"), chunks.every((entry) => entry.crcGood)]).toEqual(["IHDR", "IEND", true, true]);
    const ihdr = new DataView(chunks[0].data.buffer, chunks[0].data.byteOffset, 13);
    expect([ihdr.getUint32(0), ihdr.getUint32(4), ...chunks[0].data.subarray(8)]).toEqual([width, height, 8, 2, 0, 0, 0]);
    const expected = Array.from({ length: height }, (_, y) => [0, ...Array.from({ length: width }, (_, x) => pixel(x, y).slice(0, 3)).flat()]).flat();
    const idat = Buffer.concat(chunks.filter((entry) => entry.type === "IDAT").map((entry) => entry.data));
    expect([...inflateSync(idat)]).toEqual(expected);
    expect(asked).toEqual(Array.from({ length: Math.ceil(height / bandRows) }, (_, band) => [band * bandRows, Math.min(bandRows, height - band * bandRows)]));
  });

  it("passes on a band that cannot be drawn", async () => {
    const failing = writePng(4, 6, 2, async (top) => {
      if (top > 0) throw new Error("no band");
      return new Uint8ClampedArray(4 * 2 * 4);
    });
    await expect(failing).rejects.toThrow("no band");
  });
});
