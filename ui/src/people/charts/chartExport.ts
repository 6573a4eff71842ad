// The chart as a file: the drawing as the window shows it, at the chart's own size, without
// what only the window uses (focus, roles, the reader's labels, the page's classes).
import type { TreeChart } from "./chartCells";

const WINDOW_ONLY = ["tabindex", "role", "class", "aria-label", "aria-current", "data-key"];

export function chartSvgText(svg: SVGSVGElement, chart: TreeChart): string {
  const copy = svg.cloneNode(true) as SVGSVGElement;
  copy.setAttribute("width", String(chart.width));
  copy.setAttribute("height", String(chart.height));
  for (const element of [copy, ...copy.querySelectorAll("*")]) for (const name of WINDOW_ONLY) element.removeAttribute(name);
  return new XMLSerializer().serializeToString(copy);
}
