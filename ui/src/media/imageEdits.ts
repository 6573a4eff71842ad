// Editing a picture's crop and rotation in the media views, which type the crops as whole
// percent; the stored edits themselves are format/pictureEdits.ts.

export {
  CROP_SIDES,
  DEFAULT_EDITS,
  INVALID_EDITS_TEXT,
  isDefaultEdits,
  parseStoredEdits,
  ROTATIONS,
  sameEdits,
  usableEdits,
  validEdits,
  type CropSide,
  type ImageEdits,
} from "../format/pictureEdits";
import type { ImageEdits } from "../format/pictureEdits";

export function rotated(edits: ImageEdits, degrees: 90 | 270): ImageEdits {
  return { ...edits, rotation: (edits.rotation + degrees) % 360 };
}

// The percent shown in a crop field.
export function cropPercent(fraction: number): string {
  return Number.isFinite(fraction) ? String(Math.round(fraction * 100)) : "";
}

// What the user typed, as a fraction; a blank field is 0, anything else not a number is NaN
// (and so not valid).
export function cropFraction(typed: string): number {
  const text = typed.trim();
  if (text === "") return 0;
  return /^\d+$/.test(text) ? Number(text) / 100 : Number.NaN;
}
