// A background picture from the computer: a PNG, JPEG, GIF or WebP file, scaled so that its
// longer side is at most 1600 pixels and kept as a data URL (PNG for PNG and GIF, else JPEG of
// quality 0.85), with its size in points.
import type { BackgroundPicture } from "./chartOptions";

export const LONGEST_SIDE = 1600;
const ACCEPTED = ["image/png", "image/jpeg", "image/gif", "image/webp"];
export const PICTURE_TYPES = ACCEPTED.join(",");

export function pictureFailure(reason: string): string {
  return `Could not use that picture: ${reason}`;
}

// The size the picture is kept at, and the format it is kept in.
export function keptPicture(type: string, width: number, height: number): { width: number; height: number; format: "image/png" | "image/jpeg" } | null {
  if (!ACCEPTED.includes(type)) return null;
  const scale = Math.min(1, LONGEST_SIDE / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)), format: type === "image/png" || type === "image/gif" ? "image/png" : "image/jpeg" };
}

export async function readBackgroundPicture(file: File): Promise<BackgroundPicture> {
  if (!ACCEPTED.includes(file.type)) throw new Error(pictureFailure("choose a PNG, JPEG, GIF or WebP picture"));
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch {
    throw new Error(pictureFailure("the picture could not be read"));
  }
  const kept = keptPicture(file.type, bitmap.width, bitmap.height)!;
  const canvas = document.createElement("canvas");
  canvas.width = kept.width;
  canvas.height = kept.height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error(pictureFailure("the picture could not be read"));
  context.drawImage(bitmap, 0, 0, kept.width, kept.height);
  bitmap.close();
  const url = canvas.toDataURL(kept.format, 0.85);
  canvas.width = 0;
  canvas.height = 0;
  return { url, width: kept.width * 0.75, height: kept.height * 0.75 };
}
