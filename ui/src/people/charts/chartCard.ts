// Which corner of the chart's stage a floating card takes: the first, in a fixed order, where
// it leaves the chosen person's box in sight, else the one that hides least of it. Rectangles
// are in the stage's own pixels, as the stage shows them.
export interface StageRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export type StageCorner = "top-right" | "bottom-right" | "top-left" | "bottom-left";

const CORNERS: readonly StageCorner[] = ["top-right", "bottom-right", "top-left", "bottom-left"];

// The room the card keeps from the stage's edges, as its style places it.
export const CARD_INSET = 12;

function cornerRect(corner: StageCorner, stage: { width: number; height: number }, card: { width: number; height: number }): StageRect {
  const left = corner.endsWith("left") ? CARD_INSET : stage.width - CARD_INSET - card.width;
  const top = corner.startsWith("top") ? CARD_INSET : stage.height - CARD_INSET - card.height;
  return { left, top, width: card.width, height: card.height };
}

function overlap(a: StageRect, b: StageRect): number {
  const across = Math.min(a.left + a.width, b.left + b.width) - Math.max(a.left, b.left);
  const down = Math.min(a.top + a.height, b.top + b.height) - Math.max(a.top, b.top);
  return Math.max(0, across) * Math.max(0, down);
}

export function cardCorner(node: StageRect | null, stage: { width: number; height: number }, card: { width: number; height: number }): StageCorner {
  if (!node) return CORNERS[0];
  const hidden = CORNERS.map((corner) => overlap(cornerRect(corner, stage, card), node));
  return CORNERS[hidden.indexOf(Math.min(...hidden))];
}
