// Where a portrait's picture goes in its box: the kept part of the picture (after its crop),
// turned as stored, cut to fill the box or fitted whole; and the initials shown without one.
import type { ImageEdits } from "../../format/pictureEdits";

export interface Size {
  width: number;
  height: number;
}

export interface PortraitLayout {
  // The window in the box that shows the kept part; what lies outside it stays hidden.
  window: { left: number; top: number; width: number; height: number };
  // The whole picture inside the window, before its turn about the kept part's middle (`origin`,
  // in the picture's own coordinates).
  picture: { left: number; top: number; width: number; height: number; origin: { x: number; y: number } };
  rotation: number;
}

// A square in the modern look; the classic look's box is a little higher than wide.
export function portraitBox(size: number, modern: boolean): Size {
  return { width: size, height: modern ? size : Math.round(size * 1.15) };
}

export function portraitLayout(natural: Size, edits: ImageEdits, box: Size, fill: boolean): PortraitLayout {
  const kept = { width: natural.width * (1 - edits.left - edits.right), height: natural.height * (1 - edits.top - edits.bottom) };
  const sideways = edits.rotation === 90 || edits.rotation === 270;
  const shown = sideways ? { width: kept.height, height: kept.width } : kept;
  const scales = [box.width / Math.max(shown.width, 1), box.height / Math.max(shown.height, 1)];
  const scale = fill ? Math.max(...scales) : Math.min(...scales);
  const window = { width: Math.min(box.width, shown.width * scale), height: Math.min(box.height, shown.height * scale) };
  // The kept part's middle, in the scaled picture, sits at the window's middle.
  const middle = { x: (natural.width * edits.left + kept.width / 2) * scale, y: (natural.height * edits.top + kept.height / 2) * scale };
  return {
    window: { ...window, left: (box.width - window.width) / 2, top: (box.height - window.height) / 2 },
    picture: { left: window.width / 2 - middle.x, top: window.height / 2 - middle.y, width: natural.width * scale, height: natural.height * scale, origin: middle },
    rotation: edits.rotation,
  };
}

// The first letters of the first and the last word, brackets and double quotes left out.
export function portraitInitials(name: string): string {
  const words = name.replace(/[()[\]{}<>"“”]/g, " ").split(/\s+/).filter(Boolean);
  if (words.length === 0) return "?";
  const first = [...words[0]][0];
  const last = words.length > 1 ? [...words[words.length - 1]][0] : "";
  return `${first}${last}`.toUpperCase();
}
