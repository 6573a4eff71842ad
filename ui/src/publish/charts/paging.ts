// Divides a laid-out chart into pages: the page size from paper and orientation, the printable
// area inside the margins, the title band, and the scale and tiling of Fit, Poster and Book.
import type { ChartKey } from "./chartKinds";
import type { ChartLayout } from "./chartModel";
import { PAPERS, type ChartOptions } from "./chartOptions";
import type { ChartFonts } from "./chartStyle";
import { tooManyPages, MAX_PAGES } from "./limits";

export const INNER_GAP = 8;

export interface PageView {
  number: number;
  sheet: number;
  // Where the page's window starts in the scaled sheet, in points.
  left: number;
  top: number;
  column: number;
  row: number;
}

export interface Paging {
  pageWidth: number;
  pageHeight: number;
  margin: number;
  titleBand: number;
  // The chart's window on each page: its origin and size on the page.
  area: { x: number; y: number; width: number; height: number };
  scale: number;
  columns: number;
  rows: number;
  // Where a sheet starts in its window (centring), in points.
  offsets: { x: number; y: number }[];
  pages: PageView[];
  book: boolean;
  pageNumbers: boolean;
}

export function pageSize(options: ChartOptions): { width: number; height: number } {
  const paper = PAPERS[options.paper];
  const [short, long] = [Math.min(paper.width, paper.height), Math.max(paper.width, paper.height)];
  return options.orientation === "landscape" ? { width: long, height: short } : { width: short, height: long };
}

export function isBook(kind: ChartKey, options: ChartOptions): boolean {
  return kind === "verticalPedigree" && options.layout === "book";
}

export function paginate(layout: ChartLayout, options: ChartOptions, kind: ChartKey, fonts: ChartFonts): Paging {
  const { width: pageWidth, height: pageHeight } = pageSize(options);
  const margin = Math.min(2, Math.max(0, options.margin)) * 72;
  const titleBand = (kind === "relationship" ? 2.6 : 2.2) * fonts.title.size;
  const book = isBook(kind, options);
  const pageNumbers = book || options.pageNumbers;
  const numberBand = pageNumbers ? 1.6 * Math.max(7, options.fontSize - 1) : 0;
  const area = {
    x: margin + INNER_GAP,
    y: margin + INNER_GAP + titleBand,
    width: Math.max(1, pageWidth - 2 * margin - 2 * INNER_GAP),
    height: Math.max(1, pageHeight - 2 * margin - 2 * INNER_GAP - titleBand - numberBand),
  };
  const sheets = layout.sheets;
  const fitOf = (sheet: { width: number; height: number }) => Math.min(area.width / Math.max(1, sheet.width), area.height / Math.max(1, sheet.height));
  const centred = (extent: number, room: number, on: boolean) => (on ? Math.max(0, (room - extent) / 2) : 0);
  const centreAcross = options.centerTree || kind === "relationship";
  if (book) {
    const scale = Math.min(options.scale / 100, ...sheets.map(fitOf));
    const offsets = sheets.map((sheet) => ({ x: centred(sheet.width * scale, area.width, centreAcross), y: centred(sheet.height * scale, area.height, options.centerTree) }));
    const pages = sheets.map((_, at) => ({ number: at + 1, sheet: at, left: 0, top: 0, column: 0, row: at }));
    return { pageWidth, pageHeight, margin, titleBand, area, scale, columns: 1, rows: sheets.length, offsets, pages, book, pageNumbers };
  }
  const sheet = sheets[0];
  if (options.layout === "fit") {
    const scale = Math.min(2, fitOf(sheet));
    const offsets = [{ x: centred(sheet.width * scale, area.width, centreAcross), y: centred(sheet.height * scale, area.height, options.centerTree) }];
    return { pageWidth, pageHeight, margin, titleBand, area, scale, columns: 1, rows: 1, offsets, pages: [{ number: 1, sheet: 0, left: 0, top: 0, column: 0, row: 0 }], book, pageNumbers };
  }
  const scale = Math.max(10, options.scale) / 100;
  const columns = Math.max(1, Math.ceil((sheet.width * scale) / area.width - 1e-9));
  const rows = Math.max(1, Math.ceil((sheet.height * scale) / area.height - 1e-9));
  if (columns * rows > MAX_PAGES) throw tooManyPages(columns * rows, options.includeEmptyBranches);
  const offsets = [{ x: centred(sheet.width * scale, columns * area.width, centreAcross), y: centred(sheet.height * scale, rows * area.height, options.centerTree) }];
  const pages: PageView[] = [];
  for (let row = 0; row < rows; row += 1) {
    for (let column = 0; column < columns; column += 1) pages.push({ number: pages.length + 1, sheet: 0, left: column * area.width, top: row * area.height, column, row });
  }
  return { pageWidth, pageHeight, margin, titleBand, area, scale, columns, rows, offsets, pages, book, pageNumbers };
}

const inches = (points: number) => (points / 72).toFixed(1);

// The size line under the output buttons.
export function sizeLine(paging: Paging, layout: ChartLayout, options: ChartOptions): string {
  const head = `Pages: ${paging.pages.length} · Paper size: ${inches(paging.pageWidth)} x ${inches(paging.pageHeight)}`;
  if (paging.book) return `${head} · Book: ${options.generationsPerPage} generations per page, ${Math.round(paging.scale * 100)}%`;
  const sheet = layout.sheets[0];
  return `${head} · Chart size: ${inches(sheet.width * paging.scale)} x ${inches(sheet.height * paging.scale)}`;
}

// Where each page sits in the whole poster: side by side in the poster's grid, or the book
// pages one under another.
export function posterPlace(paging: Paging, page: PageView): { x: number; y: number } {
  return { x: page.column * paging.pageWidth, y: page.row * paging.pageHeight };
}

export function posterSize(paging: Paging): { width: number; height: number } {
  return { width: paging.columns * paging.pageWidth, height: paging.rows * paging.pageHeight };
}
