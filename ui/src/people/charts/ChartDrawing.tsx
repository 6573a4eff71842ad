// Draws a laid-out tree chart as SVG: the background, the lines, and each person as a button
// (Tab reaches them in reading order, the arrow keys move between them as they stand; Enter,
// Space or a click chooses one) holding the name as text. Colours are attributes, not styles, so that the picture stands alone when exported.
import { memo, type KeyboardEvent, type RefObject } from "react";
import { withMarks, type ColorMarks } from "../../records/colorMarks";
import { DATES_LINE, DATES_STYLE, NAME_LINE, NAME_STYLE, type CellShape, type ChartCell, type TreeChart } from "./chartCells";
import { cellTowards, isChartMove } from "./chartKeys";
import type { ChartPalette } from "./chartPalettes";

export const CHART_FONT = "Roboto, Helvetica, Arial, sans-serif";

const n = (value: number) => Math.round(value * 100) / 100;

function point(cx: number, cy: number, radius: number, degrees: number): string {
  const angle = (degrees * Math.PI) / 180;
  return `${n(cx + radius * Math.sin(angle))} ${n(cy - radius * Math.cos(angle))}`;
}

export function wedgePath({ cx, cy, inner, outer, start, end }: Extract<CellShape, { kind: "wedge" }>): string {
  const large = end - start > 180 ? 1 : 0;
  return `M${point(cx, cy, outer, start)}A${outer} ${outer} 0 ${large} 1 ${point(cx, cy, outer, end)}L${point(cx, cy, inner, end)}A${inner} ${inner} 0 ${large} 0 ${point(cx, cy, inner, start)}Z`;
}

function Shape({ shape, fill, stroke, width }: { shape: CellShape; fill: string; stroke: string; width: number }) {
  const paint = { className: "tree-chart-shape", fill, stroke, strokeWidth: width };
  if (shape.kind === "box") return <rect {...paint} x={shape.x} y={shape.y} width={shape.width} height={shape.height} rx={6} />;
  if (shape.kind === "circle") return <circle {...paint} cx={shape.cx} cy={shape.cy} r={shape.r} />;
  return <path {...paint} d={wedgePath(shape)} />;
}

// The name's lines and the life span, as one block centred on the text's point.
function CellLabel({ cell, palette }: { cell: ChartCell; palette: ChartPalette }) {
  const { name, dates, x, y, rotate } = cell.text;
  const top = y - (name.length * NAME_LINE + (dates ? DATES_LINE : 0)) / 2;
  // A line's baseline sits about four fifths of its height down.
  const baseline = (offset: number, line: number) => n(top + offset + line * 0.8);
  return (
    <text x={n(x)} y={baseline(0, NAME_LINE)} textAnchor="middle" transform={rotate ? `rotate(${n(rotate)} ${n(x)} ${n(y)})` : undefined}>
      {name.map((line, index) => (
        <tspan key={index} x={n(x)} y={baseline(index * NAME_LINE, NAME_LINE)} fontSize={NAME_STYLE.size} fontWeight="bold" fill={palette.text}>
          {line}
        </tspan>
      ))}
      {dates && (
        <tspan x={n(x)} y={baseline(name.length * NAME_LINE, DATES_LINE)} fontSize={DATES_STYLE.size} fill={palette.dates}>
          {dates}
        </tspan>
      )}
    </text>
  );
}

export interface ChartDrawingProps {
  chart: TreeChart;
  palette: ChartPalette;
  scale: number;
  label: string;
  onChoose: (cell: ChartCell, byKey: boolean) => void;
  svgRef?: RefObject<SVGSVGElement | null>;
  marks?: ColorMarks;
}

export const ChartDrawing = memo(function ChartDrawing({ chart, palette, scale, label, onChoose, svgRef, marks }: ChartDrawingProps) {
  const keyDown = (cell: ChartCell) => (event: KeyboardEvent<SVGGElement>) => {
    if (isChartMove(event.key)) {
      event.preventDefault();
      const next = cellTowards(chart.cells, cell, event.key);
      if (next) event.currentTarget.ownerSVGElement?.querySelector<SVGGElement>(`[data-key="${next.key}"]`)?.focus();
    } else if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      onChoose(cell, true);
    }
  };
  return (
    <svg
      ref={svgRef}
      xmlns="http://www.w3.org/2000/svg"
      className="tree-chart-svg"
      width={n(chart.width * scale)}
      height={n(chart.height * scale)}
      viewBox={`0 0 ${n(chart.width)} ${n(chart.height)}`}
      fontFamily={CHART_FONT}
      role="group"
      aria-label={label}
    >
      <rect width={n(chart.width)} height={n(chart.height)} fill={palette.ground} />
      {chart.links.map((d, index) => (
        <path key={index} d={d} fill="none" stroke={palette.line} strokeWidth={1.5} />
      ))}
      {chart.cells.map((cell) => (
        <g
          key={cell.key}
          className="tree-chart-cell"
          role="button"
          tabIndex={0}
          aria-label={cell.text.dates ? `${cell.name}, ${cell.text.dates}` : cell.name}
          aria-current={cell.root ? "true" : undefined}
          data-key={cell.key}
          onClick={() => onChoose(cell, false)}
          onKeyDown={keyDown(cell)}
        >
          {/* The whole name on hover, for a name cut short in its box, and why it is marked. */}
          <title>{withMarks(cell.name, marks?.get(cell.personId))}</title>
          <Shape shape={cell.shape} fill={palette.fills[cell.sex]} stroke={cell.root ? palette.rootBorder : palette.border} width={cell.root ? 3 : 1} />
          <CellLabel cell={cell} palette={palette} />
        </g>
      ))}
    </svg>
  );
});
