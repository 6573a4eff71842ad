// A picture's crop and rotation as stored with the item (the file itself never changes): the
// fraction cut from each edge, then a clockwise turn. The media views and the portraits draw
// pictures with them.

export interface ImageEdits {
  rotation: number;
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export type CropSide = "left" | "top" | "right" | "bottom";
export const CROP_SIDES: readonly CropSide[] = ["left", "top", "right", "bottom"];
export const ROTATIONS = [0, 90, 180, 270] as const;

export const DEFAULT_EDITS: ImageEdits = Object.freeze({ rotation: 0, left: 0, top: 0, right: 0, bottom: 0 });

export const INVALID_EDITS_TEXT = "Each crop must be 0–99%, and opposite edges together must leave part of the picture.";

function validCrop(value: number): boolean {
  return Number.isFinite(value) && value >= 0 && value < 1;
}

export function validEdits(edits: ImageEdits): boolean {
  return (
    (ROTATIONS as readonly number[]).includes(edits.rotation) &&
    CROP_SIDES.every((side) => validCrop(edits[side])) &&
    edits.left + edits.right < 1 &&
    edits.top + edits.bottom < 1
  );
}

export function sameEdits(a: ImageEdits, b: ImageEdits): boolean {
  return a.rotation === b.rotation && CROP_SIDES.every((side) => a[side] === b[side]);
}

export function isDefaultEdits(edits: ImageEdits): boolean {
  return sameEdits(edits, DEFAULT_EDITS);
}

// Edits that are not valid draw as the default.
export function usableEdits(edits: ImageEdits | null | undefined): ImageEdits {
  return edits && validEdits(edits) ? edits : DEFAULT_EDITS;
}

// The stored text: an object with the five members or an array of them in order. What does not
// parse, or parses to edits that are not valid, counts as the default.
export function parseStoredEdits(text: string | null | undefined): ImageEdits {
  if (!text) return DEFAULT_EDITS;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return DEFAULT_EDITS;
  }
  const members = Array.isArray(value)
    ? value
    : value !== null && typeof value === "object"
      ? ["rotation", ...CROP_SIDES].map((key) => (value as Record<string, unknown>)[key])
      : [];
  if (members.length !== 5 || !members.every((member) => typeof member === "number")) return DEFAULT_EDITS;
  const [rotation, left, top, right, bottom] = members as number[];
  return usableEdits({ rotation, left, top, right, bottom });
}
