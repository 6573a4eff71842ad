// The preparer block of the relationship chart: who prepared it, from the tree's user
// information, in lines under everything else. It is added to a laid-out chart without changing
// the cached layout, as it moves no box.
import type { UserInfo } from "../../sources/workspaceRules";
import type { ChartLayout } from "./chartModel";
import type { ChartFonts } from "./chartStyle";
import { roughWidth } from "../../format/textMeasure";

export const NO_USER_INFO = "Enter your name and address in Tools › User Information.";

// "Prepared by: {name}", then the address lines, phone and email; the empty ones left out.
export function preparerLines(info: UserInfo): string[] {
  const name = info.name.trim();
  const rest = [...info.address.split(/\r?\n/), info.phone, info.email].map((line) => line.trim());
  return [name ? `Prepared by: ${name}` : "", ...rest].filter(Boolean);
}

// The layout with the lines under the first sheet's contents, from its left edge.
export function withPreparer(layout: ChartLayout, lines: readonly string[], fonts: ChartFonts): ChartLayout {
  const [sheet, ...others] = layout.sheets;
  if (!sheet || lines.length === 0) return layout;
  const size = fonts.label.size;
  const step = size * 1.4;
  const top = sheet.height + step;
  const texts = lines.map((text, at) => ({ text, element: "label" as const, x: 0, y: top + at * step + size }));
  const width = Math.max(sheet.width, ...lines.map((text) => roughWidth(text, size)));
  const height = top + (lines.length - 1) * step + 1.25 * size;
  return { ...layout, sheets: [{ ...sheet, texts: [...sheet.texts, ...texts], width, height }, ...others] };
}
