// The options of one chart: every field present, the common defaults and each kind's own, how
// stored options (they come with the tree file) are merged over the defaults and checked, and
// which options change the layout.
import { clampNumber, type NumberRange } from "../reportOptions";
import { chartKind, type ChartKey } from "./chartKinds";

export type BoxType = "root" | "male" | "female" | "unknown" | "empty";
export type FontElement = "title" | "name" | "detail" | "place" | "label";

export interface BoxStyle {
  shape?: "rectangle" | "rounded" | "largeRounded" | "cut";
  fill?: string;
  borderColor?: string;
  borderStyle?: "solid" | "dashed" | "dotted" | "none";
  borderWidth?: number;
  shadow?: boolean;
}

export interface FontStyle {
  size?: number;
  bold?: boolean;
  italic?: boolean;
  color?: string;
}

export interface BackgroundPicture {
  // A PNG or JPEG data URL, with its size in points.
  url: string;
  width: number;
  height: number;
}

export interface Background {
  kind: "none" | "color" | "gradient" | "image";
  color: string;
  color2: string;
  direction: "vertical" | "horizontal" | "diagonal" | "radial";
  image: BackgroundPicture | null;
  fit: "fill" | "fit" | "stretch" | "center" | "tile";
  opacity: number;
}

export interface CustomSpacing {
  box: number | null;
  family: number | null;
  generation: number | null;
  spouse: number | null;
}

export interface ChartOptions {
  title: string;
  generations: number;
  descendantGenerations: number;
  includeEmptyBranches: boolean;
  includeSiblings: boolean;
  lastGenerationVertical: boolean;
  showGenerationLabels: boolean;
  includeAllIndividuals: boolean;
  includeSpouses: boolean;
  duplicateAncestors: boolean;
  includeMarriage: boolean;
  relationshipLabels: boolean;
  chartBorder: boolean;
  centerTree: boolean;
  relationFrom: number | null;
  civilCanon: boolean;
  shortPlaceNames: boolean;
  autoReduceFont: boolean;
  includePreparer: boolean;
  pictures: boolean;
  useSilhouettes: boolean;
  colorBySex: boolean;
  roundedBoxes: boolean;
  includePrivate: boolean;
  privatizeLiving: boolean;
  pageNumbers: boolean;
  content: "name" | "years" | "dates" | "full";
  pictureWidth: number;
  spacing: "perfect" | "collapsed" | "squished" | "custom";
  customSpacing: CustomSpacing;
  overlap: "none" | "columns";
  alignNodes: "top" | "center" | "bezier" | "straight";
  boxBorder: number;
  boxStyles: Partial<Record<BoxType, BoxStyle>>;
  lineWidth: number;
  lineColor: string;
  frameColor: string;
  frameStyle: "thick" | "thin" | "double" | "thickThin" | "rounded" | "dashed" | "corners" | "ornate";
  background: Background;
  fontFamily: "sans" | "serif";
  fontSize: number;
  fonts: Partial<Record<FontElement, FontStyle>>;
  paper: "letter" | "legal" | "tabloid" | "a4" | "a3";
  orientation: "portrait" | "landscape";
  margin: number;
  layout: "poster" | "fit" | "book";
  generationsPerPage: number;
  scale: number;
}

export const BOX_TYPES: readonly BoxType[] = ["root", "male", "female", "unknown", "empty"];
export const FONT_ELEMENTS: readonly FontElement[] = ["title", "name", "detail", "place", "label"];
export const BOX_BORDERS = [0.5, 1, 1.5, 2, 3] as const;
export const STYLE_BORDERS = [0.5, 1, 1.5, 2, 3, 4] as const;
export const LINE_WIDTHS = [0.5, 0.75, 1, 1.5, 2] as const;
export const FONT_SIZES = [6, 7, 8, 9, 10, 11, 12, 14] as const;

export const PAPERS = {
  letter: { label: "Letter (8.5 × 11 in)", width: 612, height: 792 },
  legal: { label: "Legal (8.5 × 14 in)", width: 612, height: 1008 },
  tabloid: { label: "Tabloid (11 × 17 in)", width: 792, height: 1224 },
  a4: { label: "A4 (210 × 297 mm)", width: 595.28, height: 841.89 },
  a3: { label: "A3 (297 × 420 mm)", width: 841.89, height: 1190.55 },
} as const;

export const DEFAULT_BACKGROUND: Background = { kind: "none", color: "#fbf6ea", color2: "#e6dcc6", direction: "vertical", image: null, fit: "fill", opacity: 1 };

function commonDefaults(): ChartOptions {
  return {
    title: "",
    generations: 4,
    descendantGenerations: 4,
    includeEmptyBranches: false,
    includeSiblings: false,
    lastGenerationVertical: false,
    showGenerationLabels: false,
    includeAllIndividuals: false,
    includeSpouses: true,
    duplicateAncestors: true,
    includeMarriage: true,
    relationshipLabels: true,
    chartBorder: true,
    centerTree: true,
    relationFrom: null,
    civilCanon: false,
    shortPlaceNames: false,
    autoReduceFont: false,
    includePreparer: false,
    pictures: false,
    useSilhouettes: false,
    colorBySex: false,
    roundedBoxes: false,
    includePrivate: false,
    privatizeLiving: false,
    pageNumbers: false,
    content: "years",
    pictureWidth: 0.5,
    spacing: "collapsed",
    customSpacing: { box: null, family: null, generation: null, spouse: null },
    overlap: "none",
    alignNodes: "top",
    boxBorder: 1,
    boxStyles: {},
    lineWidth: 0.75,
    lineColor: "#000000",
    frameColor: "#000000",
    frameStyle: "thick",
    background: { ...DEFAULT_BACKGROUND },
    fontFamily: "sans",
    fontSize: 7,
    fonts: {},
    paper: "letter",
    orientation: "portrait",
    margin: 0.5,
    layout: "poster",
    generationsPerPage: 4,
    scale: 100,
  };
}

export function defaultChartOptions(key: ChartKey): ChartOptions {
  const kind = chartKind(key);
  return { ...commonDefaults(), orientation: kind?.orientation ?? "portrait", ...kind?.defaults };
}

export const NUMBER_RANGES = {
  generations: { min: 0, max: 15, whole: true },
  descendantGenerations: { min: 0, max: 15, whole: true },
  pictureWidth: { min: 0.3, max: 2, whole: false },
  margin: { min: 0, max: 2, whole: false },
  generationsPerPage: { min: 2, max: 8, whole: true },
  scale: { min: 10, max: 400, whole: false },
  spacing: { min: 0, max: 720, whole: false },
  elementSize: { min: 4, max: 72, whole: false },
  opacity: { min: 0.05, max: 1, whole: false },
} satisfies Record<string, NumberRange>;

export function generationRange(key: ChartKey): NumberRange {
  return key === "bowtie" || key === "familyTree" ? { ...NUMBER_RANGES.generations, min: 1 } : NUMBER_RANGES.generations;
}

const ENUMERATIONS: Partial<Record<keyof ChartOptions, readonly unknown[]>> = {
  content: ["name", "years", "dates", "full"],
  spacing: ["perfect", "collapsed", "squished", "custom"],
  overlap: ["none", "columns"],
  alignNodes: ["top", "center", "bezier", "straight"],
  boxBorder: BOX_BORDERS,
  lineWidth: LINE_WIDTHS,
  frameStyle: ["thick", "thin", "double", "thickThin", "rounded", "dashed", "corners", "ornate"],
  fontFamily: ["sans", "serif"],
  fontSize: FONT_SIZES,
  paper: Object.keys(PAPERS),
  orientation: ["portrait", "landscape"],
};

const TEXT_LIMIT = 2000;
const COLOR = /^#[0-9a-fA-F]{6}$/;
const PICTURE = /^data:image\/(png|jpeg);base64,[A-Za-z0-9+/]+={0,2}$/;

type Stored = Record<string, unknown>;

function isRecord(value: unknown): value is Stored {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

function finite(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

// A stored colour counts only as "#rrggbb".
export function storedColor(value: unknown, fallback: string): string;
export function storedColor(value: unknown, fallback?: undefined): string | undefined;
export function storedColor(value: unknown, fallback?: string): string | undefined {
  return typeof value === "string" && COLOR.test(value) ? value.toLowerCase() : fallback;
}

function oneOf<T>(value: unknown, allowed: readonly T[], fallback: T): T;
function oneOf<T>(value: unknown, allowed: readonly T[]): T | undefined;
function oneOf<T>(value: unknown, allowed: readonly T[], fallback?: T): T | undefined {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

function defined<T extends object>(record: T): T {
  return Object.fromEntries(Object.entries(record).filter(([, value]) => value !== undefined)) as T;
}

function storedBoxStyle(value: unknown): BoxStyle | undefined {
  if (!isRecord(value)) return undefined;
  const style = defined<BoxStyle>({
    shape: oneOf(value.shape, ["rectangle", "rounded", "largeRounded", "cut"] as const),
    fill: storedColor(value.fill),
    borderColor: storedColor(value.borderColor),
    borderStyle: oneOf(value.borderStyle, ["solid", "dashed", "dotted", "none"] as const),
    borderWidth: oneOf(value.borderWidth, STYLE_BORDERS),
    shadow: typeof value.shadow === "boolean" ? value.shadow : undefined,
  });
  return Object.keys(style).length > 0 ? style : undefined;
}

function storedFont(value: unknown): FontStyle | undefined {
  if (!isRecord(value)) return undefined;
  const font = defined<FontStyle>({
    size: finite(value.size) ? clampNumber(value.size, NUMBER_RANGES.elementSize) : undefined,
    bold: typeof value.bold === "boolean" ? value.bold : undefined,
    italic: typeof value.italic === "boolean" ? value.italic : undefined,
    color: storedColor(value.color),
  });
  return Object.keys(font).length > 0 ? font : undefined;
}

function storedEach<K extends string, V>(value: unknown, keys: readonly K[], read: (entry: unknown) => V | undefined): Partial<Record<K, V>> {
  if (!isRecord(value)) return {};
  const result: Partial<Record<K, V>> = {};
  for (const key of keys) {
    const entry = read(value[key]);
    if (entry !== undefined) result[key] = entry;
  }
  return result;
}

function storedPicture(value: unknown): BackgroundPicture | null {
  if (!isRecord(value) || typeof value.url !== "string" || !PICTURE.test(value.url)) return null;
  if (!finite(value.width) || !finite(value.height) || value.width <= 0 || value.height <= 0) return null;
  return { url: value.url, width: value.width, height: value.height };
}

function storedBackground(value: unknown, fallback: Background): Background {
  if (!isRecord(value)) return fallback;
  const image = "image" in value ? storedPicture(value.image) : fallback.image;
  const kind = oneOf(value.kind, ["none", "color", "gradient", "image"] as const, fallback.kind);
  return {
    kind: kind === "image" && !image ? "none" : kind,
    color: storedColor(value.color, fallback.color),
    color2: storedColor(value.color2, fallback.color2),
    direction: oneOf(value.direction, ["vertical", "horizontal", "diagonal", "radial"] as const, fallback.direction),
    image,
    fit: oneOf(value.fit, ["fill", "fit", "stretch", "center", "tile"] as const, fallback.fit),
    opacity: finite(value.opacity) ? clampNumber(value.opacity, NUMBER_RANGES.opacity) : fallback.opacity,
  };
}

function storedSpacing(value: unknown, fallback: CustomSpacing): CustomSpacing {
  if (!isRecord(value)) return fallback;
  const read = (entry: unknown, before: number | null) => (entry === null ? null : finite(entry) ? clampNumber(entry, NUMBER_RANGES.spacing) : before);
  return { box: read(value.box, fallback.box), family: read(value.family, fallback.family), generation: read(value.generation, fallback.generation), spouse: read(value.spouse, fallback.spouse) };
}

function storedScalar(key: keyof ChartOptions, fallback: unknown, stored: unknown, chart: ChartKey): unknown {
  if (typeof fallback === "boolean") return typeof stored === "boolean" ? stored : fallback;
  const allowed = ENUMERATIONS[key];
  if (allowed) return oneOf(stored, allowed, fallback);
  if (typeof fallback === "number") {
    if (!finite(stored)) return fallback;
    const range = key === "generations" ? generationRange(chart) : NUMBER_RANGES[key as keyof typeof NUMBER_RANGES];
    return range ? clampNumber(stored, range) : stored;
  }
  if (typeof fallback === "string") return typeof stored === "string" ? [...stored].slice(0, TEXT_LIMIT).join("") : fallback;
  return fallback;
}

// A stored record merged over the kind's defaults: spacing and background field by field, fonts
// and box styles whole when they are objects (each entry checked), a layout other than poster,
// fit or book read as poster, every other value only with the default's type and range.
export function readChartOptions(stored: unknown, key: ChartKey): ChartOptions {
  const options = defaultChartOptions(key);
  if (!isRecord(stored)) return options;
  const result: Record<string, unknown> = { ...options };
  for (const name of Object.keys(options) as (keyof ChartOptions)[]) {
    if (!(name in stored)) continue;
    const value = stored[name];
    if (name === "relationFrom") result.relationFrom = finite(value) && Number.isInteger(value) ? value : null;
    else if (name === "layout") result.layout = oneOf(value, ["poster", "fit", "book"] as const, "poster");
    else if (name === "customSpacing") result.customSpacing = storedSpacing(value, options.customSpacing);
    else if (name === "background") result.background = storedBackground(value, options.background);
    else if (name === "fonts") result.fonts = isRecord(value) ? storedEach(value, FONT_ELEMENTS, storedFont) : options.fonts;
    else if (name === "boxStyles") result.boxStyles = isRecord(value) ? storedEach(value, BOX_TYPES, storedBoxStyle) : options.boxStyles;
    else if (name === "lineColor" || name === "frameColor") result[name] = storedColor(value, options[name]);
    else result[name] = storedScalar(name, options[name], value, key);
  }
  return result as unknown as ChartOptions;
}

// The options that do not change where boxes go; the layout cache leaves them out of its key.
const DRAWING_ONLY: ReadonlySet<keyof ChartOptions> = new Set([
  "title", "lineColor", "frameColor", "boxStyles", "colorBySex", "roundedBoxes", "boxBorder", "lineWidth", "chartBorder", "frameStyle",
  "background", "paper", "orientation", "margin", "scale", "centerTree", "pageNumbers", "useSilhouettes", "includePreparer",
] as const);

export function layoutKey(key: ChartKey, primaryId: number | null, options: ChartOptions): string {
  const kept = Object.entries(options).filter(([name]) => !DRAWING_ONLY.has(name as keyof ChartOptions));
  return JSON.stringify([key, primaryId, kept]);
}

// The settings kept for new charts of a kind: everything but the title and Relation from.
export function templateOf(options: ChartOptions): Partial<ChartOptions> {
  const { title: _title, relationFrom: _from, ...rest } = options;
  return rest;
}
