// Each page's decoration: the border in grey inset by half the smaller page margin (at least
// 10 points), and the background picture fitted inside the border's box at the chosen strength.
import type { Border } from "./bookModel";

type Node = Record<string, unknown>;
type Shape = Record<string, unknown>;

export const BORDER_COLOUR = "#555555";
const DOUBLE_GAP = 4;
const CORNER_SHARE = 0.08;

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export function borderBox(page: { width: number; height: number }, margins: { x: number; y: number }): Box {
  const inset = Math.max(10, Math.min(margins.x, margins.y) / 2);
  return { x: inset, y: inset, width: page.width - 2 * inset, height: page.height - 2 * inset };
}

const rect = (box: Box, lineWidth: number): Shape => ({ type: "rect", x: box.x, y: box.y, w: box.width, h: box.height, lineWidth, lineColor: BORDER_COLOUR });
const shrink = (box: Box, by: number): Box => ({ x: box.x + by, y: box.y + by, width: box.width - 2 * by, height: box.height - 2 * by });

// An L at each corner of the box, its arms `length` long.
function corners(box: Box, length: number, lineWidth: number): Shape[] {
  const right = box.x + box.width;
  const bottom = box.y + box.height;
  const ends: [number, number, number, number][] = [
    [box.x, box.y, 1, 1],
    [right, box.y, -1, 1],
    [box.x, bottom, 1, -1],
    [right, bottom, -1, -1],
  ];
  return ends.map(([x, y, dx, dy]) => ({
    type: "polyline",
    points: [
      { x: x + dx * length, y },
      { x, y },
      { x, y: y + dy * length },
    ],
    lineWidth,
    lineColor: BORDER_COLOUR,
  }));
}

export function borderShapes(border: Border, box: Box): Shape[] {
  if (border === "single") return [rect(box, 1)];
  if (border === "double") return [rect(box, 1.5), rect(shrink(box, DOUBLE_GAP), 0.5)];
  if (border === "corners") {
    const length = CORNER_SHARE * Math.min(box.width, box.height);
    return [...corners(box, length, 1.5), ...corners(shrink(box, DOUBLE_GAP), length - DOUBLE_GAP * 2, 0.5)];
  }
  return [];
}

// The picture's place: as large as fits the box, centred in it.
export function fittedBox(box: Box, picture: { width: number; height: number }): Box {
  const scale = Math.min(box.width / picture.width, box.height / picture.height);
  const width = picture.width * scale;
  const height = picture.height * scale;
  return { x: box.x + (box.width - width) / 2, y: box.y + (box.height - height) / 2, width, height };
}

export interface Background {
  image: string;
  width: number;
  height: number;
  opacity: number;
}

// The nodes every page's `background` draws, or null when the book has no decoration.
export function decorationNodes(border: Border, box: Box, background: Background | null): Node[] | null {
  const nodes: Node[] = [];
  if (background) {
    const place = fittedBox(box, background);
    nodes.push({ image: background.image, width: place.width, height: place.height, opacity: background.opacity, absolutePosition: { x: place.x, y: place.y } });
  }
  const shapes = borderShapes(border, box);
  if (shapes.length > 0) nodes.push({ canvas: shapes, absolutePosition: { x: 0, y: 0 } });
  return nodes.length > 0 ? nodes : null;
}
