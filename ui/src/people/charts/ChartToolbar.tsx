// The tree chart's tools: the layout, the generations, the zoom, the background and Export SVG.
import type { ChartBackground } from "./chartPalettes";
import { LAYOUTS, MAX_GENERATIONS, MAX_ZOOM, MIN_GENERATIONS, MIN_ZOOM, zoomedBy, type ChartLayout } from "./chartSettings";

const GENERATION_CHOICES = Array.from({ length: MAX_GENERATIONS - MIN_GENERATIONS + 1 }, (_, index) => MIN_GENERATIONS + index);

export interface ChartToolbarProps {
  layout: ChartLayout;
  onLayout: (layout: ChartLayout) => void;
  // The family view always shows two, and the choice is closed there.
  generations: number;
  onGenerations: (generations: number) => void;
  scale: number;
  fitted: boolean;
  // A scale, or null to fit the chart to the panel.
  onZoom: (scale: number | null) => void;
  background: ChartBackground;
  onNextBackground: () => void;
  canExport: boolean;
  onExport: () => void;
}

export function ChartToolbar(props: ChartToolbarProps) {
  const { layout, scale, background } = props;
  const family = layout === "family";
  return (
    <div className="tree-chart-bar">
      <select aria-label="Chart layout" value={layout} onChange={(event) => props.onLayout(event.target.value as ChartLayout)}>
        {LAYOUTS.map(([key, label]) => (
          <option key={key} value={key}>
            {label}
          </option>
        ))}
      </select>
      <select aria-label="Generations" value={family ? 2 : props.generations} disabled={family} onChange={(event) => props.onGenerations(Number(event.target.value))}>
        {GENERATION_CHOICES.map((count) => (
          <option key={count} value={count}>
            {`${count} generations`}
          </option>
        ))}
      </select>
      <button type="button" title="Zoom out" aria-label="Zoom out" disabled={scale <= MIN_ZOOM} onClick={() => props.onZoom(zoomedBy(scale, "out"))}>
        −
      </button>
      <span className="tree-chart-zoom" aria-live="polite">{`${Math.round(scale * 100)}%`}</span>
      <button type="button" title="Zoom in" aria-label="Zoom in" disabled={scale >= MAX_ZOOM} onClick={() => props.onZoom(zoomedBy(scale, "in"))}>
        +
      </button>
      <button type="button" aria-pressed={props.fitted} onClick={() => props.onZoom(null)}>
        Fit
      </button>
      <button type="button" title="Change the chart's background" onClick={props.onNextBackground}>
        {`Background: ${background[0].toUpperCase()}${background.slice(1)}`}
      </button>
      <button type="button" title="Saves the chart as shown. Use Publish for privacy-filtered output." disabled={!props.canExport} onClick={props.onExport}>
        Export SVG
      </button>
    </div>
  );
}
