// A report model as a pdfmake document: letter pages, the title (repeated as the page header
// when asked), tables whose header row repeats and whose cells are cut so that no row outgrows a
// page, outlines, groups and the footer with page numbers and the print date.
import { modelRowCount, type Block, type Column, type GroupsBlock, type OutlineBlock, type ReportModel, type TableBlock } from "./reportModel";
import { jpegDataUrl } from "./jpegDataUrl";
import type { Pictures } from "./pictures";
import type { ReportOptions } from "./reportOptions";

export const PAGE_WIDTH = 612;
export const PAGE_HEIGHT = 792;
export const LINE_HEIGHT = 1.15;
const COLUMN_GAP = 6;
const DIVIDER_COLOUR = "#c0c0c0";
const NOTHING = "Nothing to report.";
export const PICTURE_UNAVAILABLE = "Image unavailable (missing file or unsupported format)";
const PICTURE_HEIGHT = 180;

type Node = Record<string, unknown>;

export interface PageGeometry {
  width: number;
  height: number;
  margin: number;
  top: number;
  bottom: number;
  contentWidth: number;
}

export type DocumentOptions = Pick<
  ReportOptions,
  "titleEveryPage" | "showFooter" | "pageNumber" | "printDate" | "printTime" | "orientation" | "margin" | "fontFamily" | "fontSize"
>;

export function fontName(options: Pick<ReportOptions, "fontFamily">): string {
  return options.fontFamily === "serif" ? "NotoSerif" : "Roboto";
}

const titleSize = (options: DocumentOptions) => options.fontSize * 1.6;
const footerSize = (options: DocumentOptions) => Math.min(options.fontSize, 10);
const titleHeight = (options: DocumentOptions, rule: boolean) => titleSize(options) * LINE_HEIGHT + (rule ? 6 : 0) + 8;
const footerHeight = (options: DocumentOptions) => footerSize(options) * LINE_HEIGHT + 10;

export function pageGeometry(options: DocumentOptions, repeatTitle: boolean, rule: boolean): PageGeometry {
  const landscape = options.orientation === "landscape";
  const width = landscape ? PAGE_HEIGHT : PAGE_WIDTH;
  const height = landscape ? PAGE_WIDTH : PAGE_HEIGHT;
  const margin = options.margin * 72;
  const top = margin + (repeatTitle ? titleHeight(options, rule) : 0);
  const bottom = margin + (options.showFooter ? footerHeight(options) : 0);
  return { width, height, margin, top, bottom, contentWidth: width - 2 * margin };
}

// A text cut with "…" to at most `limit` characters.
export function cutText(text: string, limit: number): string {
  const characters = [...text];
  return characters.length <= limit ? text : `${characters.slice(0, Math.max(1, limit - 1)).join("")}…`;
}

// --- Tables ----------------------------------------------------------------------------------

// Content widths in points: points and percentages first (scaled down together when they do not
// fit), the rest shared by the fraction weights.
export function columnWidths(columns: readonly Column[], available: number): number[] {
  const content = Math.max(1, available - COLUMN_GAP * (columns.length - 1));
  const fixed = columns.map((column) => {
    const width = column.width ?? "1fr";
    if (width.endsWith("px")) return Number.parseFloat(width) * 0.75;
    if (width.endsWith("%")) return (Number.parseFloat(width) / 100) * content;
    return null;
  });
  const fixedTotal = fixed.reduce<number>((sum, width) => sum + (width ?? 0), 0);
  const scale = fixedTotal > content ? content / fixedTotal : 1;
  const left = Math.max(0, content - fixedTotal * scale);
  const weights = columns.map((column, index) => (fixed[index] === null ? Number.parseFloat(column.width ?? "1") || 1 : 0));
  const weightTotal = weights.reduce((sum, weight) => sum + weight, 0);
  return columns.map((_, index) => (fixed[index] !== null ? fixed[index]! * scale : weightTotal > 0 ? (left * weights[index]) / weightTotal : 0));
}

// How many characters a piece of one cell may hold: what fits the column's width, times the
// lines a page can spare (the usable height over 1.5 lines, less 4, between 1 and 6).
export function pieceLength(columnWidth: number, fontSize: number, usableHeight: number): number {
  const lines = Math.min(6, Math.max(1, Math.floor(usableHeight / (1.5 * fontSize)) - 4));
  return Math.max(1, Math.floor(columnWidth / (1.1 * fontSize))) * lines;
}

// A text in pieces of at most `limit` characters, each broken after its last white space.
export function cutCell(text: string, limit: number): string[] {
  const characters = [...text];
  if (characters.length <= limit) return [text];
  const pieces: string[] = [];
  let start = 0;
  while (characters.length - start > limit) {
    const piece = characters.slice(start, start + limit);
    let cut = piece.length;
    for (let at = piece.length - 1; at > 0; at -= 1) {
      if (/\s/.test(piece[at])) {
        cut = at + 1;
        break;
      }
    }
    pieces.push(characters.slice(start, start + cut).join(""));
    start += cut;
  }
  pieces.push(characters.slice(start).join(""));
  return pieces;
}

function tableNode(block: TableBlock, geometry: PageGeometry, options: DocumentOptions): Node[] {
  const size = options.fontSize;
  const widths = columnWidths(block.columns, geometry.contentWidth);
  const usable = geometry.height - geometry.top - geometry.bottom;
  const limits = widths.map((width) => pieceLength(width, size, usable));
  const header = block.columns.map((column) => ({
    text: column.label,
    bold: true,
    alignment: column.align ?? "left",
    ...(block.header === "grey" ? { fillColor: "#eeeeee" } : {}),
  }));
  const body: Node[][] = [header];
  const entryStarts = new Set<number>();
  for (const row of block.rows) {
    const cells = [...row.cells];
    if (row.details?.length) {
      const at = cells.length > 1 ? 1 : 0;
      cells[at] = [cells[at], ...row.details.map((detail) => `${detail.label} ${detail.text}`)].filter((text) => text !== "").join("\n");
    }
    const pieces = cells.map((cell, index) => cutCell(cell, limits[index] ?? limits[0]));
    const height = Math.max(1, ...pieces.map((list) => list.length));
    entryStarts.add(body.length);
    for (let line = 0; line < height; line += 1) {
      body.push(
        block.columns.map((column, index) => ({
          text: pieces[index]?.[line] ?? "",
          alignment: column.align ?? "left",
          ...(row.totals ? { bold: true } : {}),
        })),
      );
    }
  }
  const heavy = block.header === "grey" ? 2.25 : 0.75;
  const boxed = block.header === "boxed";
  const layout = {
    hLineWidth: (line: number, node: { table: { body: unknown[] } }) => {
      if (line === 0) return boxed ? 0.75 : 0;
      if (line === 1) return heavy;
      if (line === node.table.body.length) return boxed ? 0.5 : 0;
      return block.divider !== "none" && entryStarts.has(line) ? 0.5 : 0;
    },
    hLineColor: (line: number) => (line <= 1 ? "#000000" : DIVIDER_COLOUR),
    hLineStyle: (line: number) => (line > 1 && block.divider === "dotted" ? { dash: { length: 1, space: 2 } } : null),
    vLineWidth: (line: number, node: { table: { widths: unknown[] } }) => (boxed && line > 0 && line < node.table.widths.length ? 0.5 : 0),
    vLineColor: () => DIVIDER_COLOUR,
    paddingLeft: (column: number) => (column === 0 ? 0 : COLUMN_GAP / 2),
    paddingRight: (column: number, node: { table: { widths: unknown[] } }) => (column === node.table.widths.length - 1 ? 0 : COLUMN_GAP / 2),
    paddingTop: () => 1.5,
    paddingBottom: () => 1.5,
  };
  const nodes: Node[] = [];
  if (block.heading) {
    nodes.push({ text: block.heading, bold: true, fontSize: size * 1.3, margin: [0, 6, 0, 4], headlineLevel: 1, ...(block.pageBreak ? { pageBreak: "before" } : {}) });
  }
  nodes.push({
    table: { headerRows: 1, keepWithHeaderRows: 1, dontBreakRows: true, widths, body },
    layout,
    margin: [0, 0, 0, 8],
    ...(block.pageBreak && !block.heading ? { pageBreak: "before" } : {}),
  });
  return nodes;
}

// --- Outlines and groups ---------------------------------------------------------------------

function outlineNodes(block: OutlineBlock): Node[] {
  return block.lines.map((line) => ({ text: line.prefix ? `${line.prefix} ${line.text}` : line.text }));
}

// The image's key in the document's image dictionary, or the unavailable line.
function pictureNode(mediaId: number, geometry: PageGeometry, pictures: Pictures): Node {
  if (!pictures[mediaId]) return { text: PICTURE_UNAVAILABLE, italics: true, margin: [0, 2, 0, 4] };
  return { image: pictureKey(mediaId), fit: [geometry.contentWidth, PICTURE_HEIGHT], margin: [0, 2, 0, 4] };
}

const pictureKey = (mediaId: number) => `picture-${mediaId}`;

function groupNodes(block: GroupsBlock, geometry: PageGeometry, pictures: Pictures): Node[] {
  const nodes: Node[] = [];
  for (const group of block.groups) {
    nodes.push({ text: group.heading, bold: true, margin: [0, 6, 0, 2], headlineLevel: 1 });
    if (group.picture) nodes.push(pictureNode(group.picture.mediaId, geometry, pictures));
    for (const line of group.lines) {
      const text = line.quality !== undefined ? `${line.quality} / 4` : (line.text ?? "");
      const indent = Math.min(line.indent * 0.75, geometry.contentWidth * 0.4);
      nodes.push({ text: [...(line.label ? [{ text: line.label, bold: true }] : []), text], margin: [indent, 0, 0, 0] });
    }
    if (group.divider) {
      nodes.push({ canvas: [{ type: "line", x1: 0, y1: 2, x2: geometry.contentWidth, y2: 2, lineWidth: 0.5, lineColor: DIVIDER_COLOUR }], margin: [0, 2, 0, 4] });
    }
  }
  return nodes;
}

function blockNodes(block: Block, geometry: PageGeometry, options: DocumentOptions, pictures: Pictures): Node[] {
  if (block.type === "table") return tableNode(block, geometry, options);
  if (block.type === "outline") return outlineNodes(block);
  return groupNodes(block, geometry, pictures);
}

// The report's content under its title: its message, "Nothing to report." or its blocks.
export function reportBody(model: ReportModel, geometry: PageGeometry, options: DocumentOptions, pictures: Pictures): Node[] {
  if (model.message) return [{ text: model.message, margin: [0, 4, 0, 8] }];
  if (modelRowCount(model) === 0) return [{ text: NOTHING }];
  return model.blocks.flatMap((block) => blockNodes(block, geometry, options, pictures));
}

// The document's image dictionary of the prepared pictures.
export function pictureImages(pictures: Pictures): Record<string, string> {
  return Object.fromEntries(Object.entries(pictures).flatMap(([id, bytes]) => (bytes ? [[pictureKey(Number(id)), jpegDataUrl(bytes)]] : [])));
}

// --- Title and footer ------------------------------------------------------------------------

function titleNodes(title: string, rule: boolean, width: number, options: DocumentOptions): Node[] {
  const nodes: Node[] = [{ text: title, bold: true, alignment: "center", fontSize: titleSize(options) }];
  if (rule) nodes.push({ canvas: [{ type: "line", x1: 0, y1: 3, x2: width, y2: 3, lineWidth: 2.25 }], margin: [0, 0, 0, 6] });
  return nodes;
}

// Weekday, month name, day and year, and the time, in US English.
export function printStamp(printed: Date, options: DocumentOptions): string {
  const date = options.printDate ? printed.toLocaleDateString("en-US", { weekday: "long", year: "numeric", month: "long", day: "numeric" }) : "";
  const time = options.printTime ? printed.toLocaleTimeString("en-US", { hour: "numeric", minute: "2-digit", second: "2-digit" }) : "";
  return [date, time].filter(Boolean).join(" ");
}

// The footer text's room: the characters of footer size that fit half the width.
export const footerRoom = (geometry: PageGeometry, options: DocumentOptions) => Math.max(12, Math.floor(geometry.contentWidth / 2 / (0.55 * footerSize(options))));
// The repeated title's room: twice the characters of title size that fit one line.
export const titleRoom = (geometry: PageGeometry, options: DocumentOptions) => Math.max(12, 2 * Math.floor(geometry.contentWidth / (0.55 * titleSize(options))));

// The repeated title over every page.
export function pageHeader(title: string, rule: boolean, geometry: PageGeometry, options: DocumentOptions): () => Node {
  return () => ({ stack: titleNodes(title, rule, geometry.contentWidth, options), margin: [geometry.margin, geometry.margin, geometry.margin, 0] });
}

// The footer under every page: a rule, the footer text with the page number, and the print stamp.
export function pageFooter(geometry: PageGeometry, options: DocumentOptions, footerText: string, stamp: string): (page: number, count: number) => Node {
  return (page, count) => ({
    margin: [geometry.margin, 2, geometry.margin, 0],
    fontSize: footerSize(options),
    stack: [
      { canvas: [{ type: "line", x1: 0, y1: 0, x2: geometry.contentWidth, y2: 0, lineWidth: 0.75 }] },
      {
        columns: [
          { text: [footerText, options.pageNumber ? `Page ${page} of ${count}` : ""].filter(Boolean).join("   "), width: "*" },
          { text: stamp, alignment: "right", width: "auto" },
        ],
        margin: [0, 3, 0, 0],
      },
    ],
  });
}

export interface DocumentInputs {
  model: ReportModel;
  options: DocumentOptions;
  printed: Date;
  // The prepared pictures by media item id; a missing or null one is unavailable.
  pictures?: Pictures;
}

export function reportDocument({ model, options, printed, pictures = {} }: DocumentInputs): Node {
  const repeat = options.titleEveryPage;
  const geometry = pageGeometry(options, repeat, model.titleRule);
  const headerTitle = repeat ? cutText(model.title, titleRoom(geometry, options)) : "";
  const showOnce = !repeat || headerTitle !== model.title;
  const content: Node[] = showOnce ? titleNodes(model.title, model.titleRule, geometry.contentWidth, options) : [];
  content.push(...reportBody(model, geometry, options, pictures));
  const images = pictureImages(pictures);
  const footerText = model.footer ?? "";
  const shortFooter = cutText(footerText, footerRoom(geometry, options));
  if (options.showFooter && shortFooter !== footerText) content.push({ text: `Footer: ${footerText}`, margin: [0, 8, 0, 0] });
  return {
    pageSize: "LETTER",
    pageOrientation: options.orientation,
    pageMargins: [geometry.margin, geometry.top, geometry.margin, geometry.bottom],
    info: { title: model.title, creator: "Kivora" },
    ...(Object.keys(images).length > 0 ? { images } : {}),
    defaultStyle: { font: fontName(options), fontSize: options.fontSize, lineHeight: LINE_HEIGHT },
    ...(repeat ? { header: pageHeader(headerTitle, model.titleRule, geometry, options) } : {}),
    ...(options.showFooter ? { footer: pageFooter(geometry, options, shortFooter, printStamp(printed, options)) } : {}),
    // A heading never ends a page.
    pageBreakBefore: (node: { headlineLevel?: number }, nodes: { getFollowingNodesOnPage: () => unknown[] }) =>
      node.headlineLevel === 1 && nodes.getFollowingNodesOnPage().length === 0,
    content,
  };
}
