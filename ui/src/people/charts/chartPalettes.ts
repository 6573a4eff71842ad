// The chart's three backgrounds and the colours each draws with. The colours are written into
// the picture itself, so that an exported file looks as the chart did.
import type { CellSex } from "./chartCells";

export type ChartBackground = "slate" | "paper" | "night";

export const BACKGROUNDS: readonly ChartBackground[] = ["slate", "paper", "night"];

export interface ChartPalette {
  ground: string;
  fills: Record<CellSex, string>;
  border: string;
  // The border of the chart's own person.
  rootBorder: string;
  text: string;
  dates: string;
  line: string;
}

export const PALETTES: Record<ChartBackground, ChartPalette> = {
  slate: {
    ground: "#34404d",
    fills: { male: "#d6e4f5", female: "#f5dbe6", unknown: "#e6e6e6" },
    border: "#1e2833",
    rootBorder: "#f0b429",
    text: "#15191e",
    dates: "#3d4650",
    line: "#a9b8c8",
  },
  paper: {
    ground: "#f7f2e4",
    fills: { male: "#e4edf7", female: "#f8e6ec", unknown: "#efece4" },
    border: "#8b7b5e",
    rootBorder: "#b5651d",
    text: "#2a2418",
    dates: "#5a5040",
    line: "#8b7b5e",
  },
  night: {
    ground: "#0e131d",
    fills: { male: "#1f3050", female: "#4a2538", unknown: "#2b313c" },
    border: "#6b7d99",
    rootBorder: "#f0b429",
    text: "#eef2f8",
    dates: "#b8c2d2",
    line: "#56667f",
  },
};

// The background after `current`, round the three.
export function nextBackground(current: ChartBackground): ChartBackground {
  return BACKGROUNDS[(BACKGROUNDS.indexOf(current) + 1) % BACKGROUNDS.length];
}
