// A book as one pdfmake document: letter pages in the book's orientation, the book's name over
// every page when asked and the report footer, page numbers through the whole book, every item
// on a new page under its heading (entered in each table of contents), and each page decorated.
import { jpegDataUrl } from "../jpegDataUrl";
import { cutText, fontName, footerRoom, LINE_HEIGHT, pageFooter, pageGeometry, pageHeader, pictureImages, printStamp, reportBody, titleRoom, type DocumentOptions, type PageGeometry } from "../pdfDocument";
import type { Pictures } from "../pictures";
import type { ReportModel } from "../reportModel";
import type { ReportOptions } from "../reportOptions";
import { DEFAULT_NAME, hasPreparer, type BookItem, type Decoration, type Preparer } from "./bookModel";
import type { BookPlan } from "./bookPlan";
import { borderBox, decorationNodes } from "./decoration";
import { textNodes } from "./textFormat";

type Node = Record<string, unknown>;

export const NO_VISIBLE_ITEMS = "This book has no visible items.";
export const FILE_UNAVAILABLE = "Inserted file unavailable (missing file or unsupported format).";
export const RESERVED = "Reserved page";
export const CHART_ADVICE = "Open the saved chart, change its options, save it and add it to the book again.";
export const MAX_PDF_PAGES = 40;
const HEADING_SCALE = 1.6;
const TITLE_SCALE = 2.6;
const SECTION_SCALE = 1.25;
const CAPTION_ROOM = 48;

// A picture prepared in the page as JPEG, with its size in pixels.
export interface Prepared {
  bytes: Uint8Array;
  width: number;
  height: number;
}

export type ChartContent = { title: string; pages: { svg: string; width: number; height: number }[] } | { notice: string };

export interface BookInputs {
  plan: BookPlan;
  options: ReportOptions;
  decoration: Decoration;
  printed: Date;
  // Report items' models and options, and chart items' pages, by item id.
  reports: ReadonlyMap<string, { model: ReportModel; options: DocumentOptions }>;
  charts: ReadonlyMap<string, ChartContent>;
  // Picture files by media id, the pages of PDF files, and the report items' pictures.
  pictures: Readonly<Record<number, Prepared | null>>;
  pdfPages: Readonly<Record<number, Prepared[] | null>>;
  reportPictures: Pictures;
}

interface Context {
  geometry: PageGeometry;
  options: ReportOptions;
  tocIds: string[];
  images: Record<string, string>;
  printed: Date;
  preparer: Preparer;
  inputs: BookInputs;
}

const imageKey = (name: string, context: Context, picture: Prepared) => {
  context.images[name] = jpegDataUrl(picture.bytes);
  return name;
};

function heading(text: string, context: Context, scale = HEADING_SCALE, extra: Node = {}): Node {
  return { text, bold: true, fontSize: context.options.fontSize * scale, margin: [0, 0, 0, 8], ...(context.tocIds.length > 0 ? { tocItem: context.tocIds } : {}), ...extra };
}

const printableHeight = (geometry: PageGeometry) => geometry.height - geometry.top - geometry.bottom;

// A picture fitted to the text width and the page height less room for the heading and caption.
function pictureFit(picture: Prepared, key: string, context: Context): Node {
  const room = printableHeight(context.geometry) - context.options.fontSize * HEADING_SCALE * LINE_HEIGHT - 8 - CAPTION_ROOM;
  return { image: key, fit: [context.geometry.contentWidth, Math.max(72, room)], alignment: "center" };
}

function titlePage(item: BookItem & { text: string }, context: Context): Node[] {
  const printable = printableHeight(context.geometry);
  const nodes: Node[] = [heading(item.title, context, TITLE_SCALE, { alignment: "center", margin: [0, 0.22 * printable, 0, 8] })];
  nodes.push(...textNodes(item.text, context.options.fontSize, "center"));
  const preparer = context.preparer;
  if (hasPreparer(preparer)) {
    const lines = [preparer.name, ...preparer.address.split(/\r?\n/), preparer.phone, preparer.email].map((line) => line.trim()).filter(Boolean);
    const date = context.printed.toLocaleDateString("en-US", { year: "numeric", month: "long", day: "numeric" });
    nodes.push({ stack: [{ text: "Prepared by", italics: true }, ...lines.map((text) => ({ text })), { text: date }], alignment: "center", margin: [0, Math.max(24, 0.2 * printable), 0, 0] });
  }
  return nodes;
}

function mediaPage(item: Extract<BookItem, { type: "media" }>, title: string, context: Context): Node[] {
  const { pictures, pdfPages } = context.inputs;
  const pages = pdfPages[item.mediaId] ?? (pictures[item.mediaId] ? [pictures[item.mediaId]!] : null);
  const nodes: Node[] = [heading(title, context)];
  if (!pages || pages.length === 0) nodes.push({ text: FILE_UNAVAILABLE, italics: true });
  else
    pages.slice(0, MAX_PDF_PAGES).forEach((page, at) => {
      const node = pictureFit(page, imageKey(`media-${item.id}-${at}`, context, page), context);
      nodes.push(at > 0 ? { ...node, pageBreak: "before" } : node);
    });
  if (item.caption.trim()) nodes.push({ stack: textNodes(item.caption, context.options.fontSize), margin: [0, 6, 0, 0] });
  return nodes;
}

function chartPage(item: BookItem, title: string, context: Context): Node[] {
  const chart = context.inputs.charts.get(item.id);
  const nodes: Node[] = [heading(title, context)];
  if (!chart || "notice" in chart) {
    const notice = chart && "notice" in chart ? chart.notice : "This chart is too large to include.";
    return [...nodes, { text: `Chart not included: ${title}`, bold: true }, { text: notice, margin: [0, 4, 0, 4] }, { text: CHART_ADVICE, italics: true }];
  }
  const room = printableHeight(context.geometry) - context.options.fontSize * HEADING_SCALE * LINE_HEIGHT - 8;
  chart.pages.forEach((page, at) => {
    const scale = Math.min(context.geometry.contentWidth / page.width, room / page.height);
    nodes.push({ svg: page.svg, width: page.width * scale, height: page.height * scale, alignment: "center", ...(at > 0 ? { pageBreak: "before" } : {}) });
  });
  return nodes;
}

function reportPage(item: BookItem, title: string, context: Context): Node[] {
  const report = context.inputs.reports.get(item.id);
  if (!report) return [heading(title, context)];
  const { model, options } = report;
  const body = reportBody(model, context.geometry, options, context.inputs.reportPictures);
  return [heading(title, context), { stack: body, font: fontName(options), fontSize: options.fontSize }];
}

// The heading an item prints: its title, else its report's or chart's, else "Untitled".
export function itemHeading(item: BookItem, inputs: Pick<BookInputs, "reports" | "charts">): string {
  const own = item.title.trim();
  if (own) return own;
  const chart = inputs.charts.get(item.id);
  const built = inputs.reports.get(item.id)?.model.title ?? (chart && "title" in chart ? chart.title : "");
  return built.trim() || "Untitled";
}

function itemNodes(item: BookItem, context: Context, at: number): Node[] {
  const title = itemHeading(item, context.inputs);
  const size = context.options.fontSize;
  switch (item.type) {
    case "title":
      return titlePage(item, context);
    case "toc":
      return [heading(item.title.trim() || "Contents", context), { toc: { id: `toc-${at}` } }];
    case "blank":
      return [{ text: " " }];
    case "text":
      return [heading(title, context), ...textNodes(item.text, size)];
    case "placeholder":
      return [heading(title, context), { text: RESERVED, italics: true, margin: [0, 0, 0, 6] }, ...textNodes(item.text, size)];
    case "story":
      return [heading(title, context), ...item.sections.flatMap((section) => [{ text: section.title, bold: true, fontSize: size * SECTION_SCALE, margin: [0, 6, 0, 2] }, ...textNodes(section.text, size)])];
    case "media":
      return mediaPage(item, title, context);
    case "chart":
      return chartPage(item, title, context);
    case "report":
      return reportPage(item, title, context);
  }
}

function background(inputs: BookInputs, context: Context): ((page: number, size: { width: number; height: number }) => Node | null) | null {
  const { decoration } = inputs;
  const picture = decoration.backgroundMediaId > 0 ? inputs.pictures[decoration.backgroundMediaId] : null;
  const image = picture ? { image: imageKey("background", context, picture), width: picture.width, height: picture.height, opacity: decoration.backgroundOpacity } : null;
  if (decoration.border === "none" && !image) return null;
  const margin = context.geometry.margin;
  return (_page, size) => {
    const nodes = decorationNodes(decoration.border, borderBox(size, { x: margin, y: margin }), image);
    return nodes ? { stack: nodes } : null;
  };
}

export function bookDocument(inputs: BookInputs): Node {
  const { plan, options } = inputs;
  const name = plan.name.trim() || DEFAULT_NAME;
  const documentOptions: DocumentOptions = options;
  const geometry = pageGeometry(documentOptions, options.titleEveryPage, false);
  const tocIds = plan.items.flatMap((item, at) => (item.type === "toc" ? [`toc-${at}`] : []));
  const context: Context = { geometry, options, tocIds, images: pictureImages(inputs.reportPictures), printed: inputs.printed, preparer: plan.preparer, inputs };
  const content: Node[] = [];
  plan.items.forEach((item, at) => {
    const nodes = itemNodes(item, context, at);
    content.push(at > 0 ? { stack: nodes, pageBreak: "before" } : { stack: nodes });
  });
  if (content.length === 0) content.push({ text: NO_VISIBLE_ITEMS });
  const decorate = background(inputs, context);
  const footerText = cutText(plan.footer, footerRoom(geometry, documentOptions));
  return {
    pageSize: "LETTER",
    pageOrientation: options.orientation,
    pageMargins: [geometry.margin, geometry.top, geometry.margin, geometry.bottom],
    info: { title: name, creator: "Kivora" },
    images: context.images,
    defaultStyle: { font: fontName(options), fontSize: options.fontSize, lineHeight: LINE_HEIGHT },
    ...(options.titleEveryPage ? { header: pageHeader(cutText(name, titleRoom(geometry, documentOptions)), false, geometry, documentOptions) } : {}),
    ...(options.showFooter ? { footer: pageFooter(geometry, documentOptions, footerText, printStamp(inputs.printed, documentOptions)) } : {}),
    ...(decorate ? { background: decorate } : {}),
    content,
  };
}
