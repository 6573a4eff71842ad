// What every layout is given, and the helpers the tree layouts share: generation labels, the
// numbering of people drawn more than once, and a sheet moved to start at 0, 0.
import type { ChartKey } from "../chartKinds";
import type { ChartBox, ChartLine, ChartText, Sheet } from "../chartModel";
import type { ChartOptions } from "../chartOptions";
import type { ChartFonts, Spacing } from "../chartStyle";
import type { Measurer } from "../boxContent";
import { roughWidth } from "../../../format/textMeasure";
import type { PeopleIndex } from "../peopleIndex";

export interface LayoutInput {
  kind: ChartKey;
  index: PeopleIndex;
  options: ChartOptions;
  primaryId: number;
  measurer: Measurer;
  fonts: ChartFonts;
  spacing: Spacing;
}

export function generationOrdinal(n: number): string {
  const tens = n % 100;
  const suffix = tens >= 11 && tens <= 13 ? "th" : ["th", "st", "nd", "rd"][n % 10] ?? "th";
  return `${n}${suffix}`;
}

// "Parents", "Grandparents", "Great-Grandparents", "2nd Great-Grandparents", …
export function generationLabel(generations: number, upwards: boolean): string {
  const base = upwards ? "Parents" : "Children";
  const grand = upwards ? "Grandparents" : "Grandchildren";
  if (generations === 1) return base;
  if (generations === 2) return grand;
  const great = generations === 3 ? "Great" : `${generationOrdinal(generations - 2)} Great`;
  return `${great}-${grand}`;
}

// The people drawn more than once, numbered in the order they first appear (boxes come in row
// order, then drawing order).
export function duplicateNumbers(personIds: readonly (number | null)[]): Map<number, number> {
  const seen = new Map<number, number>();
  for (const id of personIds) if (id !== null) seen.set(id, (seen.get(id) ?? 0) + 1);
  const numbers = new Map<number, number>();
  for (const id of personIds) if (id !== null && seen.get(id)! > 1 && !numbers.has(id)) numbers.set(id, numbers.size + 1);
  return numbers;
}

// The box of everything drawn (a text as its characters × size × 0.55 wide), moved to start at 0, 0.
export function finishSheet(boxes: ChartBox[], lines: ChartLine[], texts: ChartText[], fonts: ChartFonts): Sheet {
  let [minX, minY, maxX, maxY] = [Infinity, Infinity, -Infinity, -Infinity];
  const take = (x: number, y: number) => {
    minX = Math.min(minX, x);
    minY = Math.min(minY, y);
    maxX = Math.max(maxX, x);
    maxY = Math.max(maxY, y);
  };
  for (const box of boxes) {
    take(box.x, box.y);
    take(box.x + box.width, box.y + box.height);
  }
  for (const line of lines) for (const [x, y] of line.points) take(x, y);
  for (const text of texts) {
    const size = fonts[text.element].size;
    const width = roughWidth(text.text, size);
    const left = text.anchor === "middle" ? text.x - width / 2 : text.x;
    take(left, text.y - size);
    take(left + width, text.y + 0.25 * size);
  }
  if (minX === Infinity) return { boxes, lines, texts, width: 0, height: 0 };
  boxes.forEach((box, at) => {
    box.x -= minX;
    box.y -= minY;
    box.index = at;
  });
  for (const line of lines) line.points = line.points.map(([x, y]) => [x - minX, y - minY]);
  for (const text of texts) {
    text.x -= minX;
    text.y -= minY;
  }
  return { boxes, lines, texts, width: maxX - minX, height: maxY - minY };
}
