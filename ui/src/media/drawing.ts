// Draws a picture with its crop and rotation onto a canvas, scaled to a size limit, and keeps the
// result as an image file: thumbnails at 400 px, the detail preview at 4096 px.
import { drawEdited, type Picture } from "../format/pictureDrawing";
import type { ImageEdits } from "./imageEdits";

export { drawEdited, drawPlan, type DrawPlan, type Picture, type Rect } from "../format/pictureDrawing";

export const THUMBNAIL_SIZE = 400;
export const PREVIEW_SIZE = 4096;

export function canvasBlob(canvas: HTMLCanvasElement, type: string, quality?: number): Promise<Blob> {
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error("The picture could not be encoded."))), type, quality),
  );
}

// Decodes a picture file's bytes; the caller closes the bitmap.
export function decodePicture(bytes: Uint8Array, mime: string): Promise<ImageBitmap> {
  return createImageBitmap(new Blob([bytes as BlobPart], { type: mime }));
}

// The detail preview keeps JPEG sources as JPEG, all others as PNG.
export async function previewBlob(bytes: Uint8Array, mime: string, edits: ImageEdits): Promise<Blob> {
  const bitmap = await decodePicture(bytes, mime);
  try {
    const canvas = drawEdited(bitmap, edits, PREVIEW_SIZE);
    return mime === "image/jpeg" ? await canvasBlob(canvas, "image/jpeg", 0.92) : await canvasBlob(canvas, "image/png");
  } finally {
    bitmap.close();
  }
}

// Decodes a picture file's bytes through an image element: the engine decodes these on its own
// threads, several at once, where createImageBitmap decodes on the page's thread and holds up
// its frames.
export async function loadPicture(bytes: Uint8Array, mime: string): Promise<HTMLImageElement> {
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: mime }));
  const image = new Image();
  image.src = url;
  try {
    await image.decode();
    return image;
  } catch {
    throw new Error("The picture could not be decoded.");
  } finally {
    // The loaded image keeps its data; the address is no longer needed.
    URL.revokeObjectURL(url);
  }
}

// A thumbnail is small enough to encode at once: the engine hands an encoding asked for with
// toBlob back only after its next frame, which held every thumbnail for a frame.
export function thumbnailBlob(picture: CanvasImageSource & Picture, edits: ImageEdits): Blob {
  const url = drawEdited(picture, edits, THUMBNAIL_SIZE).toDataURL("image/jpeg", 0.85);
  const comma = url.indexOf(",");
  const text = atob(url.slice(comma + 1));
  const bytes = new Uint8Array(text.length);
  for (let at = 0; at < text.length; at += 1) bytes[at] = text.charCodeAt(at);
  return new Blob(withoutColourProfile(bytes) as BlobPart[], { type: url.slice("data:".length, url.indexOf(";")) });
}

const ICC_HEAD = "ICC_PROFILE\0";

// The engine tags every JPEG it encodes with its sRGB colour profile, and reading a tagged
// picture builds a colour transform on the page's thread, which costs more than decoding a
// thumbnail. An untagged picture is taken as sRGB, so the tag changes nothing it shows. The
// file's parts but the profile, in order.
export function withoutColourProfile(jpeg: Uint8Array): Uint8Array[] {
  const kept: Uint8Array[] = [jpeg.subarray(0, 2)];
  let at = 2;
  // Segments up to the start of the scan: a marker and a big-endian length that counts itself.
  while (at + 4 <= jpeg.length && jpeg[at] === 0xff && jpeg[at + 1] !== 0xda) {
    const end = at + 2 + ((jpeg[at + 2] << 8) | jpeg[at + 3]);
    if (end > jpeg.length) return [jpeg];
    const profile = jpeg[at + 1] === 0xe2 && String.fromCharCode(...jpeg.subarray(at + 4, at + 4 + ICC_HEAD.length)) === ICC_HEAD;
    if (!profile) kept.push(jpeg.subarray(at, end));
    at = end;
  }
  kept.push(jpeg.subarray(at));
  return kept;
}
