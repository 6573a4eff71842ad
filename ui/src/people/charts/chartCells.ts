// What every tree chart layout hands the drawing: the people as cells in reading order, each
// with its shape and its lines of text fitted to the room the shape gives, and the lines
// between them. Units are the chart's own; the view scales the whole picture.
import type { PersonSummary } from "../../backend/records";
import { lifeSpan } from "../../format/dateDisplay";
import { LINE_HEIGHT, wrapText, type TextStyle } from "../../format/textMeasure";
import { indexName } from "../indexNames";

export type CellSex = "male" | "female" | "unknown";

export type CellShape =
  | { kind: "box"; x: number; y: number; width: number; height: number }
  // A piece of a ring around (cx, cy); angles in degrees, clockwise from straight up.
  | { kind: "wedge"; cx: number; cy: number; inner: number; outer: number; start: number; end: number }
  | { kind: "circle"; cx: number; cy: number; r: number };

// The text of a cell: its lines centred on (x, y), turned by `rotate` degrees.
export interface CellText {
  name: string[];
  dates: string;
  x: number;
  y: number;
  rotate: number;
}

export interface ChartCell {
  // Unique within the chart: one person may stand in two places (a descent through two lines).
  key: string;
  personId: number;
  // The whole name, for the reader and the tool tip; `text.name` may be cut short.
  name: string;
  sex: CellSex;
  generation: number;
  root: boolean;
  shape: CellShape;
  text: CellText;
}

export interface TreeChart {
  width: number;
  height: number;
  cells: ChartCell[];
  // SVG path data of the connecting lines.
  links: string[];
}

export const NAME_STYLE: TextStyle = { size: 12, bold: true };
export const DATES_STYLE: TextStyle = { size: 10.5 };
export const NAME_LINE = NAME_STYLE.size * LINE_HEIGHT;
export const DATES_LINE = DATES_STYLE.size * LINE_HEIGHT;
// The box of the pedigree, family and descendant charts, and the room around it.
export const BOX_WIDTH = 180;
export const BOX_HEIGHT = 56;
export const GAP_X = 36;
export const GAP_Y = 12;
export const MARGIN = 16;
const PADDING = 8;

export function sexOf(person: PersonSummary): CellSex {
  if (person.sex === "Male") return "male";
  if (person.sex === "Female") return "female";
  return "unknown";
}

export function chartName(person: PersonSummary): string {
  return indexName(person.display_name, "given");
}

// The name wrapped to `width` in as many lines as `room` holds (two at most, the second cut
// with an ellipsis), and the life span under it when there is room for that too.
export function fitText(person: PersonSummary, width: number, room: number): Pick<CellText, "name" | "dates"> {
  const span = lifeSpan(person.birth ?? "", person.death ?? "");
  const withDates = span !== "" && room >= NAME_LINE + DATES_LINE;
  const nameLines = Math.max(1, Math.min(2, Math.floor((room - (withDates ? DATES_LINE : 0)) / NAME_LINE)));
  return { name: wrapText(chartName(person), width, NAME_STYLE, nameLines), dates: withDates ? span : "" };
}

export interface BoxPlace {
  key: string;
  generation: number;
  root: boolean;
  x: number;
  y: number;
}

// A person in a box of the standard size with its top left corner at (x, y).
export function boxCell(person: PersonSummary, place: BoxPlace): ChartCell {
  const text = fitText(person, BOX_WIDTH - 2 * PADDING, BOX_HEIGHT - PADDING);
  return {
    key: place.key,
    personId: person.id,
    name: chartName(person),
    sex: sexOf(person),
    generation: place.generation,
    root: place.root,
    shape: { kind: "box", x: place.x, y: place.y, width: BOX_WIDTH, height: BOX_HEIGHT },
    text: { ...text, x: place.x + BOX_WIDTH / 2, y: place.y + BOX_HEIGHT / 2, rotate: 0 },
  };
}

const n = (value: number) => Math.round(value * 100) / 100;

// A line from (x1, y1) across to the middle, up or down, and across to (x2, y2).
export function elbow(x1: number, y1: number, x2: number, y2: number): string {
  const middle = n((x1 + x2) / 2);
  return `M${n(x1)} ${n(y1)}H${middle}V${n(y2)}H${n(x2)}`;
}

// Boxes as a page is read: row by row from the top, each row from the left.
export function inReadingOrder(cells: ChartCell[]): ChartCell[] {
  const top = (cell: ChartCell) => (cell.shape.kind === "box" ? cell.shape.y : 0);
  const left = (cell: ChartCell) => (cell.shape.kind === "box" ? cell.shape.x : 0);
  return [...cells].sort((a, b) => top(a) - top(b) || left(a) - left(b));
}
