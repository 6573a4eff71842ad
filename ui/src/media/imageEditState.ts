// The crop and rotation being edited in the detail panel: the typed percent, the edits they make,
// and the last valid edits once they have rested long enough to redraw the preview.
import { useEffect, useState } from "react";
import { cropFraction, cropPercent, CROP_SIDES, sameEdits, validEdits, type CropSide, type ImageEdits } from "./imageEdits";

export const PREVIEW_REST_MS = 300;

export interface EditsDraft {
  rotation: number;
  crops: Record<CropSide, string>;
}

export function draftOf(edits: ImageEdits): EditsDraft {
  return { rotation: edits.rotation, crops: Object.fromEntries(CROP_SIDES.map((side) => [side, cropPercent(edits[side])])) as Record<CropSide, string> };
}

export function editsOf(draft: EditsDraft): ImageEdits {
  return {
    rotation: draft.rotation,
    left: cropFraction(draft.crops.left),
    top: cropFraction(draft.crops.top),
    right: cropFraction(draft.crops.right),
    bottom: cropFraction(draft.crops.bottom),
  };
}

export function useImageEdits(saved: ImageEdits) {
  const [draft, setDraft] = useState(() => draftOf(saved));
  const edits = editsOf(draft);
  const valid = validEdits(edits);
  const [shown, setShown] = useState(saved);
  const editsKey = JSON.stringify(edits);
  useEffect(() => {
    if (!valid) return;
    const timer = setTimeout(() => setShown(JSON.parse(editsKey) as ImageEdits), PREVIEW_REST_MS);
    return () => clearTimeout(timer);
  }, [editsKey, valid]);
  return {
    draft,
    edits,
    valid,
    shown,
    unsaved: !sameEdits(edits, saved),
    set: (next: ImageEdits) => setDraft(draftOf(next)),
    setRotation: (rotation: number) => setDraft((before) => ({ ...before, rotation })),
    setCrop: (side: CropSide, text: string) => setDraft((before) => ({ ...before, crops: { ...before.crops, [side]: text } })),
  };
}

export type ImageEditing = ReturnType<typeof useImageEdits>;
