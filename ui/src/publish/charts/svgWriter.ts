// Draws chart pages as SVG: a white page, the background, the chart border, the title, the
// chart clipped to its window, the page number. Every text and attribute value is escaped; the
// colours and pictures are the checked ones of the options.
import type { ChartBox, ChartLayout, ChartLine, ChartText, Sheet } from "./chartModel";
import type { BoxStyle, ChartOptions, FontElement } from "./chartOptions";
import type { ChartFonts } from "./chartStyle";
import { roughWidth } from "../../format/textMeasure";
import { posterPlace, posterSize, type PageView, type Paging } from "./paging";

export const SANS_FAMILY = "Roboto, Helvetica, Arial, sans-serif";
export const SERIF_FAMILY = "NotoSerif, Noto Serif, Georgia, serif";
export const SELECTED_COLOR = "#1f6fd1";

export function escapeXml(text: string): string {
  return text.replace(/[&<>"']/g, (character) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&apos;" })[character]!);
}

const n = (value: number) => (Math.round(value * 100) / 100).toString();

export interface DrawInput {
  layout: ChartLayout;
  paging: Paging;
  options: ChartOptions;
  fonts: ChartFonts;
  title: string;
  // The selected box, drawn with a blue border: its sheet and index.
  selected?: { sheet: number; index: number } | null;
  // Embedded font faces (for a picture drawn without the page's fonts).
  fontFaces?: string;
  // JPEG addresses of the people's portraits, cropped to their boxes or fitted in them.
  portraits?: { pictures: ReadonlyMap<number, string>; crop: boolean };
}

const SEX_FILLS = { male: "#dbe7f6", female: "#f7dfe8", unknown: "#ececec" } as const;

function boxStyle(box: ChartBox, options: ChartOptions): Required<BoxStyle> {
  const base: Required<BoxStyle> = {
    shape: options.roundedBoxes ? "rounded" : "rectangle",
    fill: options.colorBySex && box.type !== "empty" ? SEX_FILLS[box.type === "root" ? "unknown" : box.type] : "#ffffff",
    borderColor: "#000000",
    borderStyle: box.type === "empty" || box.duplicate ? "dashed" : "solid",
    borderWidth: options.boxBorder,
    shadow: false,
  };
  const styles = [options.boxStyles[box.type], box.primary ? options.boxStyles.root : undefined];
  return Object.assign(base, ...styles.filter(Boolean));
}

function shapePath(x: number, y: number, w: number, h: number, shape: BoxStyle["shape"]): string {
  if (shape === "cut") {
    const c = Math.min(6, w / 4, h / 4);
    return `<path d="M${n(x + c)} ${n(y)}H${n(x + w - c)}L${n(x + w)} ${n(y + c)}V${n(y + h - c)}L${n(x + w - c)} ${n(y + h)}H${n(x + c)}L${n(x)} ${n(y + h - c)}V${n(y + c)}Z"`;
  }
  const radius = shape === "rounded" ? 4 : shape === "largeRounded" ? Math.min(10, w / 2, h / 2) : 0;
  return `<rect x="${n(x)}" y="${n(y)}" width="${n(w)}" height="${n(h)}"${radius > 0 ? ` rx="${n(radius)}"` : ""}`;
}

const DASHES = { dashed: "2 1.5", dotted: "0.75 1.5" } as const;

function fontAttributes(fonts: ChartFonts, element: FontElement): string {
  const font = fonts[element];
  return `font-size="${n(font.size)}"${font.bold ? ' font-weight="bold"' : ""}${font.italic ? ' font-style="italic"' : ""} fill="${font.color}"`;
}

function drawBox(box: ChartBox, input: DrawInput, selected: boolean): string {
  const style = boxStyle(box, input.options);
  const parts: string[] = [];
  const shape = (extra: string) => `${shapePath(box.x, box.y, box.width, box.height, style.shape)} ${extra}/>`;
  if (style.shadow) parts.push(`<g transform="translate(1.8 1.8)">${shape('fill="#000000" fill-opacity="0.22"')}</g>`);
  const stroke =
    style.borderStyle === "none"
      ? 'stroke="none"'
      : `stroke="${style.borderColor}" stroke-width="${n(style.borderWidth)}"${style.borderStyle === "solid" ? "" : ` stroke-dasharray="${DASHES[style.borderStyle]}"`}`;
  parts.push(shape(`fill="${style.fill}" ${stroke}`));
  if (selected) parts.push(shape(`fill="none" stroke="${SELECTED_COLOR}" stroke-width="${n(Math.max(2, 2 * style.borderWidth))}"`));
  if (box.picture) parts.push(picture(box, box.picture, input));
  for (const text of box.texts) parts.push(`<text x="${n(box.x + text.x)}" y="${n(box.y + text.y)}" ${fontAttributes(input.fonts, text.element)}>${escapeXml(text.text)}</text>`);
  return `<g data-box="${box.index}">${parts.join("")}</g>`;
}

// The person's portrait in the box's picture room, else a silhouette when asked, else nothing.
function picture(box: ChartBox, room: NonNullable<ChartBox["picture"]>, input: DrawInput): string {
  const [x, y, w, h] = [box.x + room.x, box.y + room.y, room.width, room.height];
  const url = box.personId === null ? undefined : input.portraits?.pictures.get(box.personId);
  if (url) return `<image href="${escapeXml(url)}" x="${n(x)}" y="${n(y)}" width="${n(w)}" height="${n(h)}" preserveAspectRatio="xMidYMid ${input.portraits!.crop ? "slice" : "meet"}"/>`;
  return input.options.useSilhouettes ? silhouette(x, y, w, h) : "";
}

function silhouette(x: number, y: number, w: number, h: number): string {
  const r = w * 0.22;
  return `<g fill="#b9b9b9"><rect x="${n(x)}" y="${n(y)}" width="${n(w)}" height="${n(h)}" fill="#e6e6e6"/><circle cx="${n(x + w / 2)}" cy="${n(y + h * 0.36)}" r="${n(r)}"/><path d="M${n(x + w * 0.12)} ${n(y + h)}Q${n(x + w / 2)} ${n(y + h * 0.45)} ${n(x + w * 0.88)} ${n(y + h)}Z"/></g>`;
}

function drawLine(line: ChartLine, options: ChartOptions): string {
  const [first, ...rest] = line.points;
  const d = line.style === "curve" && rest.length === 3 ? `M${n(first[0])} ${n(first[1])}C${rest.map(([x, y]) => `${n(x)} ${n(y)}`).join(" ")}` : `M${n(first[0])} ${n(first[1])}${rest.map(([x, y]) => `L${n(x)} ${n(y)}`).join("")}`;
  const dash = line.style === "dotted" ? ' stroke-dasharray="0.75 1.5"' : "";
  if (line.style === "double") {
    return `<path d="${d}" fill="none" stroke="${options.lineColor}" stroke-width="${n(options.lineWidth * 3)}"/><path d="${d}" fill="none" stroke="#ffffff" stroke-width="${n(options.lineWidth)}"/>`;
  }
  return `<path d="${d}" fill="none" stroke="${options.lineColor}" stroke-width="${n(options.lineWidth)}"${dash}/>`;
}

function drawText(text: ChartText, fonts: ChartFonts): string {
  return `<text x="${n(text.x)}" y="${n(text.y)}"${text.anchor === "middle" ? ' text-anchor="middle"' : ""} ${fontAttributes(fonts, text.element)}>${escapeXml(text.text)}</text>`;
}

// The part of a sheet a page shows, in the sheet's points.
export interface SheetWindow {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

// Borders, shadows and the selection's ring reach a little outside what they surround.
const WINDOW_SLACK = 8;

export function pageWindow(paging: Paging, page: PageView): SheetWindow {
  const offset = paging.offsets[page.sheet] ?? paging.offsets[0];
  const { scale, area } = paging;
  const [left, top] = [(page.left - offset.x) / scale, (page.top - offset.y) / scale];
  return { left: left - WINDOW_SLACK, top: top - WINDOW_SLACK, right: left + area.width / scale + WINDOW_SLACK, bottom: top + area.height / scale + WINDOW_SLACK };
}

const meets = (window: SheetWindow, x0: number, y0: number, x1: number, y1: number) => x1 >= window.left && x0 <= window.right && y1 >= window.top && y0 <= window.bottom;

function lineMeets(line: ChartLine, window: SheetWindow): boolean {
  const xs = line.points.map(([x]) => x);
  const ys = line.points.map(([, y]) => y);
  return meets(window, Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys));
}

function textMeets(text: ChartText, fonts: ChartFonts, window: SheetWindow): boolean {
  const size = fonts[text.element].size;
  const width = roughWidth(text.text, size);
  const left = text.anchor === "middle" ? text.x - width / 2 : text.x;
  return meets(window, left, text.y - size, left + width, text.y + 0.25 * size);
}

// What of a sheet meets the window (all of it without one): a poster page carries only what it
// shows, not the whole chart clipped to its part.
export function sheetBody(sheet: Sheet, sheetIndex: number, input: DrawInput, window?: SheetWindow): string {
  const selected = input.selected && input.selected.sheet === sheetIndex ? input.selected.index : -1;
  const lines = window ? sheet.lines.filter((line) => lineMeets(line, window)) : sheet.lines;
  const boxes = window ? sheet.boxes.filter((box) => meets(window, box.x, box.y, box.x + box.width, box.y + box.height)) : sheet.boxes;
  const texts = window ? sheet.texts.filter((text) => textMeets(text, input.fonts, window)) : sheet.texts;
  return [...lines.map((line) => drawLine(line, input.options)), ...boxes.map((box) => drawBox(box, input, box.index === selected)), ...texts.map((text) => drawText(text, input.fonts))].join("");
}

function background(input: DrawInput, id: string): string {
  const { background: ground } = input.options;
  const { pageWidth: w, pageHeight: h } = input.paging;
  const opacity = ground.opacity < 1 ? ` opacity="${n(ground.opacity)}"` : "";
  if (ground.kind === "color") return `<rect width="${n(w)}" height="${n(h)}" fill="${ground.color}"${opacity}/>`;
  if (ground.kind === "gradient") {
    const stops = `<stop offset="0" stop-color="${ground.color}"/><stop offset="1" stop-color="${ground.color2}"/>`;
    const ends = { vertical: 'x1="0" y1="0" x2="0" y2="1"', horizontal: 'x1="0" y1="0" x2="1" y2="0"', diagonal: 'x1="0" y1="0" x2="1" y2="1"' } as const;
    const gradient = ground.direction === "radial" ? `<radialGradient id="${id}">${stops}</radialGradient>` : `<linearGradient id="${id}" ${ends[ground.direction]}>${stops}</linearGradient>`;
    return `<defs>${gradient}</defs><rect width="${n(w)}" height="${n(h)}" fill="url(#${id})"${opacity}/>`;
  }
  if (ground.kind === "image" && ground.image) {
    const image = ground.image;
    const href = escapeXml(image.url);
    if (ground.fit === "tile") {
      return `<defs><pattern id="${id}" patternUnits="userSpaceOnUse" width="${n(image.width)}" height="${n(image.height)}"><image href="${href}" width="${n(image.width)}" height="${n(image.height)}"/></pattern></defs><rect width="${n(w)}" height="${n(h)}" fill="url(#${id})"${opacity}/>`;
    }
    if (ground.fit === "center") return `<image href="${href}" x="${n((w - image.width) / 2)}" y="${n((h - image.height) / 2)}" width="${n(image.width)}" height="${n(image.height)}"${opacity}/>`;
    const aspect = { fill: "xMidYMid slice", fit: "xMidYMid meet", stretch: "none" }[ground.fit];
    return `<image href="${href}" width="${n(w)}" height="${n(h)}" preserveAspectRatio="${aspect}"${opacity}/>`;
  }
  return "";
}

function frame(input: DrawInput): string {
  const { options, paging } = input;
  if (!options.chartBorder) return "";
  const inset = paging.margin + 2;
  const [x, y, w, h] = [inset, inset, paging.pageWidth - 2 * inset, paging.pageHeight - 2 * inset];
  const color = options.frameColor;
  const rect = (offset: number, width: number, extra = "") => `<rect x="${n(x + offset)}" y="${n(y + offset)}" width="${n(w - 2 * offset)}" height="${n(h - 2 * offset)}" fill="none" stroke="${color}" stroke-width="${n(width)}"${extra}/>`;
  switch (options.frameStyle) {
    case "thin":
      return rect(0, 0.75);
    case "double":
      return rect(0, 0.75) + rect(3, 0.75);
    case "thickThin":
      return rect(0, 2.5) + rect(4, 0.75);
    case "rounded":
      return rect(0, 1.5, ' rx="12"');
    case "dashed":
      return rect(0, 1.25, ' stroke-dasharray="6 3"');
    case "corners": {
      const c = Math.min(36, w / 4, h / 4);
      const corner = (cx: number, cy: number, dx: number, dy: number) => `M${n(cx + dx * c)} ${n(cy)}H${n(cx)}V${n(cy + dy * c)}`;
      return `<path d="${corner(x, y, 1, 1)}${corner(x + w, y, -1, 1)}${corner(x, y + h, 1, -1)}${corner(x + w, y + h, -1, -1)}" fill="none" stroke="${color}" stroke-width="2"/>`;
    }
    case "ornate": {
      const rosettes = [[x, y], [x + w, y], [x, y + h], [x + w, y + h]].map(([cx, cy]) => `<circle cx="${n(cx)}" cy="${n(cy)}" r="4" fill="#ffffff" stroke="${color}" stroke-width="1"/><circle cx="${n(cx)}" cy="${n(cy)}" r="1.5" fill="${color}"/>`);
      return rect(0, 0.75) + rect(3, 0.75) + rosettes.join("");
    }
    default:
      return rect(0, 2.5);
  }
}

function titleBlock(input: DrawInput): string {
  const { paging, fonts, layout } = input;
  const size = fonts.title.size;
  const top = paging.margin + 8;
  const centred = layout.headline !== undefined;
  const x = centred ? paging.pageWidth / 2 : paging.area.x;
  const parts = [`<text x="${n(x)}" y="${n(top + size * 1.1)}"${centred ? ' text-anchor="middle"' : ""} ${fontAttributes(fonts, "title")}>${escapeXml(input.title)}</text>`];
  if (centred) parts.push(`<rect x="${n(paging.area.x)}" y="${n(top + size * 1.6)}" width="${n(paging.area.width)}" height="2.25" fill="#000000"/>`);
  return parts.join("");
}

// The content of one page, in the page's own coordinates.
function pageBody(page: PageView, input: DrawInput, id: string): string {
  const { paging, layout } = input;
  const { area } = paging;
  const offset = paging.offsets[page.sheet] ?? paging.offsets[0];
  const clip = `${id}-clip`;
  const parts = [`<rect width="${n(paging.pageWidth)}" height="${n(paging.pageHeight)}" fill="#ffffff"/>`, background(input, `${id}-ground`), frame(input), titleBlock(input)];
  parts.push(`<defs><clipPath id="${clip}"><rect x="${n(area.x)}" y="${n(area.y)}" width="${n(area.width)}" height="${n(area.height)}"/></clipPath></defs>`);
  const translate = `translate(${n(area.x + offset.x - page.left)} ${n(area.y + offset.y - page.top)}) scale(${paging.scale})`;
  parts.push(`<g clip-path="url(#${clip})"><g transform="${translate}">${sheetBody(layout.sheets[page.sheet], page.sheet, input, pageWindow(paging, page))}</g></g>`);
  if (paging.pageNumbers) {
    const size = Math.max(7, input.options.fontSize - 1);
    parts.push(`<text x="${n(paging.margin + 8)}" y="${n(paging.pageHeight - paging.margin - 8 - size * 0.3)}" font-size="${n(size)}" fill="#000000">${escapeXml(`Page ${page.number} of ${paging.pages.length}`)}</text>`);
  }
  return parts.join("");
}

function familyOf(options: ChartOptions): string {
  return options.fontFamily === "serif" ? SERIF_FAMILY : SANS_FAMILY;
}

function document(width: number, height: number, body: string, input: DrawInput): string {
  const style = input.fontFaces ? `<style>${input.fontFaces}</style>` : "";
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${n(width)}pt" height="${n(height)}pt" viewBox="0 0 ${n(width)} ${n(height)}" font-family="${escapeXml(familyOf(input.options))}">${style}${body}</svg>`;
}

export function pageSvg(input: DrawInput, pageIndex: number): string {
  const page = input.paging.pages[pageIndex];
  return document(input.paging.pageWidth, input.paging.pageHeight, pageBody(page, input, `p${page.number}`), input);
}

// Every page in one picture: the poster's pages side by side, or the book's one under another.
export function posterSvg(input: DrawInput): string {
  const { width, height } = posterSize(input.paging);
  const body = input.paging.pages
    .map((page) => {
      const place = posterPlace(input.paging, page);
      return `<g transform="translate(${n(place.x)} ${n(place.y)})">${pageBody(page, input, `p${page.number}`)}</g>`;
    })
    .join("");
  return document(width, height, body, input);
}
