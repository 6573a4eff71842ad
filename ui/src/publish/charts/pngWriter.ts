// A PNG picture written a band of rows at a time: only one band's pixels are held at once, so a
// picture of 120,000,000 pixels costs the band's memory and the compressed file, not the
// half gigabyte of a whole bitmap. Rows go unfiltered, in 8-bit RGB (the charts are drawn on white).

// The RGBA pixels of `count` rows from `top`, row after row.
export type BandSource = (top: number, count: number) => Promise<Uint8ClampedArray>;

const SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Uint8Array): Uint8Array {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i += 1) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

function header(width: number, height: number): Uint8Array {
  const data = new Uint8Array(13);
  const view = new DataView(data.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  // Bit depth 8, colour type 2 (RGB), compression, filter and interlace methods 0.
  data.set([8, 2, 0, 0, 0], 8);
  return data;
}

// Each RGBA row as a scanline: a filter byte (none) and its RGB bytes.
function scanlines(rgba: Uint8ClampedArray, width: number, count: number): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(count * (1 + 3 * width));
  let at = 0;
  for (let row = 0; row < count; row += 1) {
    out[at++] = 0;
    const end = (row + 1) * width * 4;
    for (let from = row * width * 4; from < end; from += 4) {
      out[at++] = rgba[from];
      out[at++] = rgba[from + 1];
      out[at++] = rgba[from + 2];
    }
  }
  return out;
}

function joined(parts: Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

// The PNG file of a `width` × `height` picture, read from `source` `bandRows` rows at a time.
export async function writePng(width: number, height: number, bandRows: number, source: BandSource): Promise<Uint8Array> {
  const parts = [new Uint8Array(SIGNATURE), chunk("IHDR", header(width, height))];
  const deflate = new CompressionStream("deflate");
  const writer = deflate.writable.getWriter();
  const reader = deflate.readable.getReader();
  // Read while writing: the stream holds back the writer until its output is taken.
  const compressed = (async () => {
    for (let read = await reader.read(); !read.done; read = await reader.read()) parts.push(chunk("IDAT", read.value));
  })();
  try {
    for (let top = 0; top < height; top += bandRows) {
      const count = Math.min(bandRows, height - top);
      await writer.write(scanlines(await source(top, count), width, count));
    }
    await writer.close();
  } catch (failure) {
    await writer.abort(failure).catch(() => {});
    await compressed.catch(() => {});
    throw failure;
  }
  await compressed;
  parts.push(chunk("IEND", new Uint8Array(0)));
  return joined(parts);
}
