// The sizes a chart is drawn with: the font of each element, the spacing between boxes and
// generations, and the inner margin of a box.
import type { ChartKey } from "./chartKinds";
import type { ChartOptions, FontElement } from "./chartOptions";
import type { TextStyle } from "../../format/textMeasure";

export interface ElementFont extends TextStyle {
  italic: boolean;
  color: string;
}

export type ChartFonts = Record<FontElement, ElementFont>;

export function chartFonts(options: ChartOptions, kind: ChartKey): ChartFonts {
  const base = options.fontSize;
  const serif = options.fontFamily === "serif";
  const detail = Math.max(5, base - 1);
  const sizes: Record<FontElement, [number, boolean]> = {
    title: [kind === "relationship" ? 1.6 * base : Math.max(9, 1.25 * base), true],
    name: [base, true],
    detail: [detail, false],
    place: [detail, false],
    label: [base, false],
  };
  const fonts = {} as ChartFonts;
  for (const [element, [size, bold]] of Object.entries(sizes) as [FontElement, [number, boolean]][]) {
    const set = options.fonts[element] ?? {};
    fonts[element] = { size: set.size ?? size, bold: set.bold ?? bold, italic: set.italic ?? false, color: set.color ?? "#000000", serif };
  }
  return fonts;
}

export interface Spacing {
  box: number;
  family: number;
  generation: number;
  spouse: number;
}

export function chartSpacing(options: ChartOptions, kind: ChartKey): Spacing {
  const base = options.fontSize;
  const near = options.spacing === "squished" ? 0.5 * base : 1.2 * base;
  const computed = {
    box: near,
    family: near,
    generation: (kind === "horizontalHourglass" || kind === "bowtie" ? 1.1 : 2.6) * base,
    spouse: 1.4 * base,
  };
  if (options.spacing !== "custom") return computed;
  const custom = options.customSpacing;
  const take = (value: number | null, fallback: number) => (value === null ? fallback : Math.min(720, Math.max(0, value)));
  return { box: take(custom.box, computed.box), family: take(custom.family, computed.family), generation: take(custom.generation, computed.generation), spouse: take(custom.spouse, computed.spouse) };
}

export function innerMargin(fontSize: number): number {
  return Math.max(3, 0.45 * fontSize);
}
