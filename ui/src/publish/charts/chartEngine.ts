// The chart side of the report worker: holds the snapshot, builds the newest chart, and draws
// its pages as SVG, the whole poster, or the PDF. The page keeps only what it needs for clicks
// and the person locator: each sheet's box rectangles and people.
import { makePdf } from "../pdfMaker";
import { readForEngine, type LoadAnswer, type TreeLoad } from "../reportData";
import { ChartBuilder, type BuiltChart, type ChartRequest } from "./chartBuild";
import { posterSize, sizeLine } from "./paging";
import { pageSvg, posterSvg, type DrawInput } from "./svgWriter";

export interface BoxPlace {
  sheet: number;
  index: number;
  personId: number | null;
  x: number;
  y: number;
  width: number;
  height: number;
  // Whether the box has room for a portrait.
  picture: boolean;
}

export interface ChartSummary {
  title: string;
  sizeLine: string;
  pageWidth: number;
  pageHeight: number;
  pageCount: number;
  // All pages side by side, or the book's one under another.
  posterWidth: number;
  posterHeight: number;
  // Where each page shows its sheet: the sheet, and the shift and scale from sheet to page.
  pages: { sheet: number; dx: number; dy: number }[];
  scale: number;
  boxes: BoxPlace[];
  boxCount: number;
}

export type Selection = { sheet: number; index: number } | null;

export type ChartMessage =
  | { type: "chartLoad"; id: number; tree: TreeLoad }
  | { type: "chart"; id: number; request: ChartRequest }
  | { type: "chartPages"; id: number; pages: number[]; selected: Selection }
  | { type: "chartPdf"; id: number }
  | { type: "chartPoster"; id: number; fontFaces?: string }
  // The portraits the page has gathered, by person, and whether they are cropped to their boxes.
  | { type: "chartPortraits"; portraits: [number, string][]; crop: boolean };

export type ChartReply =
  | ({ type: "chartLoaded"; id: number } & LoadAnswer)
  | { type: "chart"; id: number; summary: ChartSummary | null; message: string | null }
  | { type: "chartPages"; id: number; svgs: { page: number; svg: string }[] }
  | { type: "chartPdf"; id: number; bytes: Uint8Array }
  | { type: "chartPoster"; id: number; svg: string }
  | { type: "chartFailed"; id: number; message: string };

export type ChartPost = (reply: ChartReply, transfer?: Transferable[]) => void;

const failureText = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

export function isChartMessage(message: { type: string }): message is ChartMessage {
  return message.type.startsWith("chart");
}

export function summarise(built: BuiltChart, options: ChartRequest["options"]): ChartSummary {
  const { paging, layout } = built;
  return {
    title: built.title,
    sizeLine: sizeLine(paging, layout, options),
    pageWidth: paging.pageWidth,
    pageHeight: paging.pageHeight,
    pageCount: paging.pages.length,
    posterWidth: posterSize(paging).width,
    posterHeight: posterSize(paging).height,
    pages: paging.pages.map((page) => {
      const offset = paging.offsets[page.sheet] ?? paging.offsets[0];
      return { sheet: page.sheet, dx: paging.area.x + offset.x - page.left, dy: paging.area.y + offset.y - page.top };
    }),
    scale: paging.scale,
    boxes: layout.sheets.flatMap((sheet, at) => sheet.boxes.map((box) => ({ sheet: at, index: box.index, personId: box.personId, x: box.x, y: box.y, width: box.width, height: box.height, picture: box.picture !== undefined }))),
    boxCount: layout.boxCount,
  };
}

export class ChartEngine {
  private builder: ChartBuilder | null = null;
  private chart: { built: BuiltChart; request: ChartRequest } | null = null;
  private portraits: { pictures: ReadonlyMap<number, string>; crop: boolean } = { pictures: new Map(), crop: false };

  constructor(private readonly post: ChartPost) {}

  async handle(message: ChartMessage): Promise<void> {
    if (message.type === "chartLoad") {
      const { data, answer } = readForEngine(message.tree);
      this.builder = data && new ChartBuilder(data);
      this.chart = null;
      this.post({ type: "chartLoaded", id: message.id, ...answer });
      return;
    }
    if (message.type === "chartPortraits") {
      this.portraits = { pictures: new Map(message.portraits), crop: message.crop };
      return;
    }
    try {
      await this.answer(message);
    } catch (failure) {
      this.post({ type: "chartFailed", id: message.id, message: failureText(failure) });
    }
  }

  private drawInput(selected: Selection = null, fontFaces?: string): DrawInput {
    if (!this.chart) throw new Error("There is no chart to draw");
    const { built, request } = this.chart;
    return { layout: built.layout, paging: built.paging, options: request.options, fonts: built.fonts, title: built.title, selected, portraits: this.portraits, ...(fontFaces ? { fontFaces } : {}) };
  }

  private async answer(message: Exclude<ChartMessage, { type: "chartLoad" | "chartPortraits" }>): Promise<void> {
    if (message.type === "chart") {
      if (!this.builder) throw new Error("The chart's data is not loaded");
      const outcome = this.builder.build(message.request);
      this.chart = "chart" in outcome ? { built: outcome.chart, request: message.request } : null;
      this.post({ type: "chart", id: message.id, summary: "chart" in outcome ? summarise(outcome.chart, message.request.options) : null, message: "message" in outcome ? outcome.message : null });
    } else if (message.type === "chartPages") {
      const input = this.drawInput(message.selected);
      const svgs = message.pages.filter((page) => page >= 0 && page < input.paging.pages.length).map((page) => ({ page, svg: pageSvg(input, page) }));
      this.post({ type: "chartPages", id: message.id, svgs });
    } else if (message.type === "chartPoster") {
      this.post({ type: "chartPoster", id: message.id, svg: posterSvg(this.drawInput(null, message.fontFaces)) });
    } else {
      const bytes = await makePdf(chartDocument(this.drawInput()));
      this.post({ type: "chartPdf", id: message.id, bytes }, [bytes.buffer]);
    }
  }
}

// One pdfmake svg node a page, at the chart's page size with no margins.
export function chartDocument(input: DrawInput): object {
  const { paging } = input;
  return {
    pageSize: { width: paging.pageWidth, height: paging.pageHeight },
    pageMargins: [0, 0, 0, 0],
    info: { title: input.title, creator: "Kivora" },
    defaultStyle: { font: input.options.fontFamily === "serif" ? "NotoSerif" : "Roboto" },
    content: paging.pages.map((_, at) => ({ svg: pageSvg(input, at), width: paging.pageWidth, ...(at > 0 ? { pageBreak: "before" } : {}) })),
  };
}
