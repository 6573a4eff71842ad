// The book's chart items: each built in the report worker under the book's privacy options
// without page numbers, the people its boxes show unmasked (their names stay in the book's
// texts), the portraits it wants, and its pages drawn once the page has gathered those.
import type { DatePreferences } from "../../format/dateDisplay";
import type { ChartBuilder } from "../charts/chartBuild";
import { portraitPeople } from "../charts/portraits";
import { pageSvg, type DrawInput } from "../charts/svgWriter";
import type { SavedChart } from "../charts/savedCharts";
import type { Privacy } from "./bookModel";
import type { ChartContent } from "./bookDocument";

export type BookChart = { input: DrawInput; shown: number[]; portraits: number[] } | { notice: string };

export interface Portraits {
  pictures: [number, string][];
  crop: boolean;
}

export const failureText = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

export function buildBookChart(charts: ChartBuilder, definition: SavedChart, privacy: Privacy, currentYear: number, prefs: DatePreferences): BookChart {
  const options = { ...definition.options, ...privacy, pageNumbers: false };
  try {
    const outcome = charts.build({ kind: definition.kind, options, primaryId: definition.rootId, currentYear, prefs });
    if ("message" in outcome) return { notice: outcome.message || "This chart is too large to include." };
    const { layout, paging, fonts, title } = outcome.chart;
    const boxes = layout.sheets.flatMap((sheet) => sheet.boxes);
    const masked = charts.peopleIndex({ options, currentYear, prefs }).model.people;
    const shown = [...new Set(boxes.flatMap((box) => (box.personId !== null && masked.get(box.personId)?.masked === false ? [box.personId] : [])))];
    const portraits = portraitPeople(boxes.map((box) => ({ personId: box.personId, picture: box.picture !== undefined })));
    return { input: { layout, paging, options, fonts, title }, shown, portraits };
  } catch (failure) {
    return { notice: `This chart could not be drawn (${failureText(failure)}).` };
  }
}

export function drawBookChart(chart: BookChart, portraits: Portraits): ChartContent {
  if ("notice" in chart) return chart;
  const input = { ...chart.input, portraits: { pictures: new Map(portraits.pictures), crop: portraits.crop } };
  const { pageWidth: width, pageHeight: height } = input.paging;
  return { title: input.title, pages: input.paging.pages.map((_, at) => ({ svg: pageSvg(input, at), width, height })) };
}
