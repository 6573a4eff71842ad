// What the tree chart remembers and how far it zooms: the layout (only the pedigree or the
// family view, in the page's storage), the background (in the page's storage), the number of
// generations (for each tree while the window lives), and the zoom's steps and fit.
import type { ChartKind } from "../../backend/records";
import { BACKGROUNDS, type ChartBackground } from "./chartPalettes";

export type ChartLayout = "pedigree" | "family" | "descendants" | "fan";

export const LAYOUTS: readonly [ChartLayout, string][] = [
  ["pedigree", "Pedigree View"],
  ["family", "Family View"],
  ["descendants", "Descendants View"],
  ["fan", "Fan chart"],
];

const LAYOUT_KEY = "kivora-tree-view";
const BACKGROUND_KEY = "kivora-tree-bg";
const REMEMBERED_LAYOUTS: readonly ChartLayout[] = ["pedigree", "family"];

export function storedLayout(): ChartLayout {
  return localStorage.getItem(LAYOUT_KEY) === "family" ? "family" : "pedigree";
}

export function rememberLayout(layout: ChartLayout): void {
  if (REMEMBERED_LAYOUTS.includes(layout)) localStorage.setItem(LAYOUT_KEY, layout);
}

export function storedBackground(): ChartBackground {
  const stored = localStorage.getItem(BACKGROUND_KEY);
  return BACKGROUNDS.find((background) => background === stored) ?? "slate";
}

export function rememberBackground(background: ChartBackground): void {
  localStorage.setItem(BACKGROUND_KEY, background);
}

// The layout a chart kind of the Publish workspace opens.
const KIND_LAYOUTS: Readonly<Record<string, ChartLayout>> = { pedigree: "pedigree", family: "family", descendant: "descendants", fan: "fan" };

export function layoutOfKind(kind: ChartKind): ChartLayout | null {
  return KIND_LAYOUTS[kind] ?? null;
}

export const MIN_GENERATIONS = 2;
export const MAX_GENERATIONS = 6;
const DEFAULT_GENERATIONS = 3;
const generationsByTree = new Map<string, number>();

export function generationsOf(treePath: string): number {
  return generationsByTree.get(treePath) ?? DEFAULT_GENERATIONS;
}

export function rememberGenerations(treePath: string, generations: number): void {
  generationsByTree.set(treePath, generations);
}

export const MIN_ZOOM = 0.15;
export const MAX_ZOOM = 3;
const ZOOM_FACTOR = 1.2;

export function zoomedBy(scale: number, direction: "in" | "out"): number {
  const next = direction === "in" ? scale * ZOOM_FACTOR : scale / ZOOM_FACTOR;
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, next));
}

// The scale that shows the whole chart in the panel, never below the smallest zoom nor above
// life size (a little above in the modern look, whose panel is the whole stage).
export function fitScale(chart: { width: number; height: number }, panel: { width: number; height: number }, modern: boolean): number {
  const whole = Math.min(panel.width / chart.width, panel.height / chart.height);
  return Math.min(modern ? 1.15 : 1, Math.max(MIN_ZOOM, whole));
}
