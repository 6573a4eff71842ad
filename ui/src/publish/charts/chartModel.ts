// What a laid-out chart is: boxes, lines and texts in points, on one sheet or, in book layout,
// on a sheet a page. Plain records, posted from the report worker to the page.
import type { BoxType, FontElement } from "./chartOptions";

export interface BoxText {
  text: string;
  element: FontElement;
  // Offset of the baseline from the box's top, and of the text from its left edge.
  x: number;
  y: number;
}

export interface ChartBox {
  // Index of the box on its sheet; the page keeps it for clicks and the person locator.
  index: number;
  personId: number | null;
  type: BoxType;
  primary: boolean;
  duplicate: boolean;
  x: number;
  y: number;
  width: number;
  height: number;
  texts: BoxText[];
  // Room for the portrait or silhouette at the box's left, when pictures are on.
  picture?: { x: number; y: number; width: number; height: number };
}

export interface ChartLine {
  points: [number, number][];
  style?: "double" | "dotted" | "curve";
}

export interface ChartText {
  text: string;
  element: FontElement;
  x: number;
  y: number;
  anchor?: "start" | "middle";
}

export interface Sheet {
  boxes: ChartBox[];
  lines: ChartLine[];
  texts: ChartText[];
  width: number;
  height: number;
}

export interface ChartLayout {
  sheets: Sheet[];
  // Lines of the relationship chart: the headline above it, the notes under it.
  headline?: string;
  notes?: string[];
  boxCount: number;
}
