// Draws a picture with its crop and rotation onto a canvas, scaled to a size limit, and keeps the
// result as an image file: thumbnails at 400 px, the detail preview at 4096 px.
import { isDefaultEdits, type ImageEdits } from "./imageEdits";

export const THUMBNAIL_SIZE = 400;
export const PREVIEW_SIZE = 4096;

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface DrawPlan {
  // The part of the original that is kept.
  cut: Rect;
  // The output canvas.
  width: number;
  height: number;
  // The kept part's size once scaled, before the turn.
  drawnWidth: number;
  drawnHeight: number;
  rotation: number;
}

export function drawPlan(sourceWidth: number, sourceHeight: number, edits: ImageEdits, limit: number): DrawPlan {
  const plain = isDefaultEdits(edits);
  const cut: Rect = plain
    ? { x: 0, y: 0, width: sourceWidth, height: sourceHeight }
    : {
        x: edits.left * sourceWidth,
        y: edits.top * sourceHeight,
        width: sourceWidth * (1 - edits.left - edits.right),
        height: sourceHeight * (1 - edits.top - edits.bottom),
      };
  const sideways = edits.rotation === 90 || edits.rotation === 270;
  const outWidth = sideways ? cut.height : cut.width;
  const outHeight = sideways ? cut.width : cut.height;
  const scale = Math.min(1, limit / Math.max(outWidth, outHeight, 1));
  const width = Math.max(1, Math.round(outWidth * scale));
  const height = Math.max(1, Math.round(outHeight * scale));
  return {
    cut,
    width,
    height,
    drawnWidth: sideways ? height : width,
    drawnHeight: sideways ? width : height,
    rotation: plain ? 0 : edits.rotation,
  };
}

export interface Picture {
  width: number;
  height: number;
}

export function drawEdited(picture: CanvasImageSource & Picture, edits: ImageEdits, limit: number): HTMLCanvasElement {
  const plan = drawPlan(picture.width, picture.height, edits, limit);
  const canvas = document.createElement("canvas");
  canvas.width = plan.width;
  canvas.height = plan.height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("This window cannot draw pictures.");
  context.translate(plan.width / 2, plan.height / 2);
  context.rotate((plan.rotation * Math.PI) / 180);
  const { cut } = plan;
  context.drawImage(picture, cut.x, cut.y, cut.width, cut.height, -plan.drawnWidth / 2, -plan.drawnHeight / 2, plan.drawnWidth, plan.drawnHeight);
  return canvas;
}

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
  return new Blob([bytes], { type: url.slice("data:".length, url.indexOf(";")) });
}
