// The People workspace's tree chart of the selected person: a pedigree, the family view, the
// descendants or a fan of ancestors, with the generations, zoom and background to choose and
// Export SVG. Choosing a person on the chart (a click, or Tab and Enter) selects them, and the
// chart is drawn again around them.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { saveExportFile, safeFileName, useCommandAction } from "../../backend/bridge";
import type { ChartKind, TreeInfo } from "../../backend/records";
import { EmptyState } from "../../controls/EmptyState";
import { useElementHeight, useElementWidth } from "../../controls/elementHeight";
import { useModernLook } from "../../controls/look";
import { Notice } from "../../controls/Notice";
import { useColorMarks } from "../../records/colorMarks";
import { ChartCard } from "./ChartCard";
import { ChartDrawing } from "./ChartDrawing";
import type { ChartCell } from "./chartCells";
import { useChartData } from "./chartData";
import { chartSvgText } from "./chartExport";
import { nextBackground, PALETTES } from "./chartPalettes";
import {
  fitScale,
  generationsOf,
  layoutOfKind,
  LAYOUTS,
  rememberBackground,
  rememberGenerations,
  rememberLayout,
  storedBackground,
  storedLayout,
  type ChartLayout,
} from "./chartSettings";
import { ChartToolbar } from "./ChartToolbar";
import "./TreeChartView.css";

export interface TreeChartViewProps {
  tree: TreeInfo;
  revision: number;
  personId: number | null;
  onSelect: (id: number) => void;
  // The chart kind asked for elsewhere (Publish), handed out once.
  takeChartKind: () => ChartKind | null;
  // What floats over the chart beside its person (the modern look's card of the person).
  card?: ReactNode;
}

const layoutLabel = (layout: ChartLayout) => LAYOUTS.find(([key]) => key === layout)![1];

export function TreeChartView({ tree, revision, personId, onSelect, takeChartKind, card }: TreeChartViewProps) {
  const modern = useModernLook();
  const [layout, setLayout] = useState<ChartLayout>(storedLayout);
  const [generations, setGenerations] = useState(() => generationsOf(tree.path));
  const [background, setBackground] = useState(storedBackground);
  // The scale chosen with the zoom buttons; none while the chart is fitted to the panel.
  const [zoom, setZoom] = useState<number | null>(null);
  const [saved, setSaved] = useState<string | null>(null);
  const stage = useRef<HTMLDivElement>(null);
  const svg = useRef<SVGSVGElement>(null);
  // Set when a person was chosen by key: the keys go on from the chart's new person.
  const focusRoot = useRef(false);
  const width = useElementWidth(stage, 800);
  const height = useElementHeight(stage, 600);
  const { chart, error, dismissError } = useChartData(personId, layout, generations, revision);
  const marks = useColorMarks(revision);
  const exporting = useCommandAction();

  const chooseLayout = (next: ChartLayout) => {
    setLayout(next);
    setZoom(null);
    rememberLayout(next);
  };

  // A pending kind is taken as the chart is made; a second mount (strict mode's) finds none
  // and keeps the first.
  useLayoutEffect(() => {
    const taken = takeChartKind();
    const kindLayout = taken === null ? null : layoutOfKind(taken);
    if (kindLayout) chooseLayout(kindLayout);
  }, [takeChartKind]);

  const rootCell = chart?.cells.find((cell) => cell.root) ?? null;
  useEffect(() => {
    if (!focusRoot.current || !rootCell || rootCell.personId !== personId) return;
    focusRoot.current = false;
    svg.current?.querySelector<SVGGElement>(`[data-key="${rootCell.key}"]`)?.focus();
  }, [rootCell, personId]);

  const scale = zoom ?? (chart ? fitScale(chart, { width, height }, modern) : 1);
  // One handler for the drawing's whole life, so that a new selection alone (the workspace
  // drawing again around it) leaves the drawing as it is until the next chart comes.
  const chosen = useRef({ personId, onSelect });
  chosen.current = { personId, onSelect };
  const choose = useCallback((cell: ChartCell, byKey: boolean) => {
    if (cell.personId === chosen.current.personId) return;
    focusRoot.current = byKey;
    chosen.current.onSelect(cell.personId);
  }, []);
  const exportSvg = () =>
    exporting.run(async () => {
      if (!svg.current || !chart || !rootCell) return;
      const svgText = chartSvgText(svg.current, chart);
      const path = await saveExportFile("chart", `${safeFileName(`${rootCell.name} ${layoutLabel(layout)}`)}.svg`, "chart_export", () => ({ svg: svgText }));
      setSaved(path ? `Chart saved to ${path}.` : null);
    });

  return (
    <section className="tree-chart-view" aria-label="Tree chart">
      <ChartToolbar
        layout={layout}
        onLayout={chooseLayout}
        generations={generations}
        onGenerations={(next) => {
          setGenerations(next);
          setZoom(null);
          rememberGenerations(tree.path, next);
        }}
        scale={scale}
        fitted={zoom === null}
        onZoom={setZoom}
        background={background}
        onNextBackground={() => {
          const next = nextBackground(background);
          setBackground(next);
          rememberBackground(next);
        }}
        canExport={chart !== null && !exporting.busy}
        onExport={() => void exportSvg()}
      />
      <Notice error={error} onDismiss={dismissError} />
      <Notice error={exporting.error} onDismiss={exporting.clearError}>
        {saved}
      </Notice>
      <div className="tree-chart-frame">
        <div className="tree-chart-stage" ref={stage} style={chart ? { background: PALETTES[background].ground } : undefined}>
          {personId === null ? (
            <EmptyState title="Select a person in the index to see their family tree." />
          ) : chart ? (
            <ChartDrawing svgRef={svg} chart={chart} palette={PALETTES[background]} scale={scale} label={`${layoutLabel(layout)} of ${rootCell?.name ?? ""}`} onChoose={choose} marks={marks} />
          ) : (
            !error && <p className="hint">Loading chart…</p>
          )}
        </div>
        {card && personId !== null && (
          <ChartCard stage={stage} svg={svg} chart={chart} view={`${scale} ${width} ${height}`}>
            {card}
          </ChartCard>
        )}
      </div>
    </section>
  );
}
