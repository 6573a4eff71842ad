// Builds a chart from the loaded snapshot: the people index for the privacy options, the layout
// of the chosen kind (cached, the eight most recent), the title, and the pages.
import type { DatePreferences } from "../../format/dateDisplay";
import type { ReportData } from "../reportData";
import { maskedHeading } from "../reportModel";
import { makeMeasurer } from "./boxContent";
import { chartKind, type ChartKey } from "./chartKinds";
import type { ChartLayout } from "./chartModel";
import { layoutKey, type ChartOptions } from "./chartOptions";
import { chartFonts, chartSpacing, type ChartFonts } from "./chartStyle";
import { ChartRefusal, layoutFailure } from "./limits";
import { isBook, paginate, type Paging } from "./paging";
import { buildPeopleIndex, type PeopleIndex } from "./peopleIndex";
import { withPreparer } from "./preparer";
import type { LayoutInput } from "./layouts/layoutInput";
import { bowtieChart } from "./layouts/bowtie";
import { extendedFamilyChart } from "./layouts/extendedFamily";
import { familyTreeChart } from "./layouts/familyTree";
import { relationshipChart } from "./layouts/relationship";
import { pedigreeChart } from "./layouts/verticalPedigree";

export const NO_PRIMARY = "Select a primary person for the chart.";
export const NO_RELATION_FROM = "Choose the person to calculate the relationship from.";
const CACHED_LAYOUTS = 8;

export interface ChartRequest {
  kind: ChartKey;
  options: ChartOptions;
  primaryId: number | null;
  currentYear: number;
  prefs: DatePreferences;
  // The preparer's lines (from the tree's user information), for the relationship chart.
  preparer?: readonly string[];
}

export interface BuiltChart {
  layout: ChartLayout;
  paging: Paging;
  fonts: ChartFonts;
  title: string;
}

export type ChartOutcome = { chart: BuiltChart } | { message: string };

export type Layouter = (input: LayoutInput) => ChartLayout;

const LAYOUTS: Partial<Record<ChartKey, Layouter>> = {
  verticalPedigree: (input) => pedigreeChart(input, { descendants: false, vertical: true, book: isBook(input.kind, input.options) }),
  hourglass: (input) => pedigreeChart(input, { descendants: true, vertical: true, book: false }),
  horizontalHourglass: (input) => pedigreeChart(input, { descendants: true, vertical: false, book: false }),
  relationship: relationshipChart,
  bowtie: bowtieChart,
  familyTree: familyTreeChart,
  extendedFamily: extendedFamilyChart,
};

export function offeredKinds(): ChartKey[] {
  return Object.keys(LAYOUTS) as ChartKey[];
}

// Auto-reduce tries the font sizes at 95 %, 90 %, … 30 % until the chart fits one page.
const REDUCTIONS = Array.from({ length: 14 }, (_, at) => Math.round((0.95 - 0.05 * at) * 100) / 100);

// Every font size times the factor, the base to the nearest quarter point and at least 4; none
// once the base would fall below 4.5.
export function reducedFonts(options: ChartOptions, factor: number): ChartOptions | null {
  const exact = options.fontSize * factor;
  if (exact < 4.5) return null;
  const fontSize = Math.max(4, Math.round(exact * 4) / 4);
  const fonts = Object.fromEntries(Object.entries(options.fonts).map(([element, font]) => [element, font.size === undefined ? font : { ...font, size: font.size * factor }]));
  return { ...options, fontSize, fonts };
}

export class ChartBuilder {
  private indexKey = "";
  private index: PeopleIndex | null = null;
  private readonly layouts = new Map<string, ChartLayout>();

  constructor(private readonly data: ReportData) {}

  peopleIndex(request: Pick<ChartRequest, "options" | "currentYear" | "prefs">): PeopleIndex {
    const { includePrivate, privatizeLiving } = request.options;
    const key = JSON.stringify([includePrivate, privatizeLiving, request.currentYear, request.prefs]);
    if (!this.index || key !== this.indexKey) {
      this.index = buildPeopleIndex({ data: this.data, includePrivate, privatizeLiving, currentYear: request.currentYear, prefs: request.prefs });
      this.indexKey = key;
      this.layouts.clear();
    }
    return this.index;
  }

  build(request: ChartRequest): ChartOutcome {
    const { kind, options } = request;
    const index = this.peopleIndex(request);
    const primary = request.primaryId === null ? undefined : index.people.get(request.primaryId);
    if (!primary) return { message: NO_PRIMARY };
    if (kind === "relationship" && (options.relationFrom === null || !index.people.has(options.relationFrom))) return { message: NO_RELATION_FROM };
    try {
      const title = this.title(request, index, primary.name);
      const reducing = kind === "relationship" && options.autoReduceFont && options.layout !== "fit";
      const preparer = kind === "relationship" && options.includePreparer ? (request.preparer ?? []) : [];
      let chart = this.compose(kind, index, options, primary.id, title, preparer);
      for (const factor of reducing ? REDUCTIONS : []) {
        if (chart.paging.pages.length <= 1) break;
        const reduced = reducedFonts(options, factor);
        if (!reduced) break;
        chart = this.compose(kind, index, reduced, primary.id, title, preparer);
      }
      return { chart };
    } catch (failure) {
      if (failure instanceof ChartRefusal) return { message: failure.message };
      return { message: layoutFailure(failure instanceof Error ? failure.message : String(failure)) };
    }
  }

  private compose(kind: ChartKey, index: PeopleIndex, options: ChartOptions, primaryId: number, title: string, preparer: readonly string[]): BuiltChart {
    const fonts = chartFonts(options, kind);
    const laidOut = this.layout({ kind, index, options, primaryId, measurer: makeMeasurer(index, options, fonts, kind), fonts, spacing: chartSpacing(options, kind) });
    const layout = withPreparer(laidOut, preparer, fonts);
    return { layout, paging: paginate(layout, options, kind, fonts), fonts, title };
  }

  private layout(input: LayoutInput): ChartLayout {
    const key = layoutKey(input.kind, input.primaryId, input.options);
    const cached = this.layouts.get(key);
    if (cached) {
      // The most recent go last.
      this.layouts.delete(key);
      this.layouts.set(key, cached);
      return cached;
    }
    const layouter = LAYOUTS[input.kind];
    if (!layouter) throw new Error(`no layout for ${input.kind}`);
    const layout = layouter(input);
    this.layouts.set(key, layout);
    if (this.layouts.size > CACHED_LAYOUTS) this.layouts.delete(this.layouts.keys().next().value!);
    return layout;
  }

  private title(request: ChartRequest, index: PeopleIndex, primaryName: string): string {
    const label = chartKind(request.kind)?.label ?? request.kind;
    const typed = request.options.title.trim();
    if (typed === "") return `${label} for ${primaryName}`;
    const shown = [...index.model.people.values()];
    return maskedHeading(typed, index.model, shown).text;
  }
}
