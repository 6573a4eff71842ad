// The chart's pages as a column: only the pages within a margin of the view are asked for and
// drawn, each as the SVG the engine wrote, parsed as XML. A click picks the box under it.
import { useEffect, useRef } from "react";
import { CSS_PER_POINT, fitFactor, KEEP_MARGIN_PX, scrollingArea, useAreaWidth } from "../../controls/PdfPreview";
import type { BoxPlace, ChartSummary } from "./chartEngine";
import "./ChartPreview.css";

export const PAGE_GAP_PX = 12;

export interface ChartPreviewProps {
  summary: ChartSummary;
  // The SVG of each page drawn so far.
  svgs: ReadonlyMap<number, string>;
  // A percentage, or 0 to fit the width.
  zoom: number;
  onWant: (pages: number[]) => void;
  onPick: (box: BoxPlace | null) => void;
  // The box to bring into view.
  reveal: BoxPlace | null;
  // True while the caller wants a print: every page is drawn, then `onPrintReady` is told.
  printing?: boolean;
  onPrintReady?: () => void;
}

// The SVG text as an element of this document; a text that is no SVG gives none.
export function parseSvg(svg: string): Element | null {
  const parsed = new DOMParser().parseFromString(svg, "image/svg+xml");
  const root = parsed.documentElement;
  if (root.nodeName !== "svg" || parsed.getElementsByTagName("parsererror").length > 0) return null;
  return document.importNode(root, true);
}

// The box at a point of a page, in the page's points.
export function boxAt(summary: ChartSummary, page: number, x: number, y: number): BoxPlace | null {
  const view = summary.pages[page];
  if (!view) return null;
  const [sx, sy] = [(x - view.dx) / summary.scale, (y - view.dy) / summary.scale];
  return summary.boxes.find((box) => box.sheet === view.sheet && sx >= box.x && sx <= box.x + box.width && sy >= box.y && sy <= box.y + box.height) ?? null;
}

// The page that shows the middle of a box.
export function pageOf(summary: ChartSummary, box: BoxPlace): number {
  const [cx, cy] = [box.x + box.width / 2, box.y + box.height / 2];
  const at = summary.pages.findIndex((view) => {
    if (view.sheet !== box.sheet) return false;
    const [px, py] = [view.dx + cx * summary.scale, view.dy + cy * summary.scale];
    return px >= 0 && px <= summary.pageWidth && py >= 0 && py <= summary.pageHeight;
  });
  return Math.max(0, at);
}

export function ChartPreview({ summary, svgs, zoom, onWant, onPick, reveal, printing = false, onPrintReady }: ChartPreviewProps) {
  const holder = useRef<HTMLDivElement>(null);
  const frames = useRef(new Map<number, HTMLDivElement>());
  const drawn = useRef(new Map<number, string>());
  const wanted = useRef(new Set<number>());
  const callbacks = useRef({ onWant, onPick, onPrintReady });
  callbacks.current = { onWant, onPick, onPrintReady };
  const areaWidth = useAreaWidth(holder);

  // A new chart: every page is drawn afresh as it comes into view.
  useEffect(() => {
    wanted.current = new Set();
    drawn.current = new Map();
    for (const frame of frames.current.values()) {
      frame.replaceChildren();
      frame.dataset.drawn = "";
    }
    const numberOf = new Map([...frames.current].map(([page, frame]) => [frame as Element, page]));
    const watcher = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          const page = numberOf.get(entry.target);
          if (page === undefined) continue;
          if (entry.isIntersecting) wanted.current.add(page);
          else wanted.current.delete(page);
        }
        callbacks.current.onWant([...wanted.current].sort((a, b) => a - b));
      },
      { root: holder.current && scrollingArea(holder.current), rootMargin: `${KEEP_MARGIN_PX}px 0px` },
    );
    for (const frame of frames.current.values()) watcher.observe(frame);
    return () => watcher.disconnect();
  }, [summary]);

  // Pages in view take their new SVG; pages out of view are emptied.
  useEffect(() => {
    for (const [page, frame] of frames.current) {
      const svg = printing || wanted.current.has(page) ? svgs.get(page) : undefined;
      if (svg === drawn.current.get(page)) continue;
      const element = svg ? parseSvg(svg) : null;
      frame.replaceChildren(...(element ? [element] : []));
      if (svg) drawn.current.set(page, svg);
      else drawn.current.delete(page);
      frame.dataset.drawn = element ? "true" : "";
    }
    if (printing && [...frames.current.values()].every((frame) => frame.dataset.drawn === "true")) callbacks.current.onPrintReady?.();
  }, [svgs, summary, printing]);

  useEffect(() => {
    if (reveal) frames.current.get(pageOf(summary, reveal))?.scrollIntoView({ block: "center", inline: "center" });
  }, [reveal, summary]);

  const width = summary.pageWidth * CSS_PER_POINT;
  const height = summary.pageHeight * CSS_PER_POINT;
  const scale = zoom > 0 ? zoom / 100 : fitFactor(areaWidth, width);
  return (
    <div ref={holder} className="chart-preview">
      <div className="chart-pages" style={{ zoom: printing ? 1 : scale, gap: `${PAGE_GAP_PX}px` }}>
        {Array.from({ length: summary.pageCount }, (_, page) => (
          <div
            key={page}
            className="chart-page"
            role="img"
            aria-label={`Page ${page + 1} of ${summary.pageCount}`}
            data-page={page + 1}
            style={{ width: `${width}px`, height: `${height}px` }}
            ref={(element) => {
              if (element) frames.current.set(page, element);
              else frames.current.delete(page);
            }}
            onClick={(event) => {
              const rect = event.currentTarget.getBoundingClientRect();
              const [x, y] = [((event.clientX - rect.left) / rect.width) * summary.pageWidth, ((event.clientY - rect.top) / rect.height) * summary.pageHeight];
              callbacks.current.onPick(boxAt(summary, page, x, y));
            }}
          />
        ))}
      </div>
    </div>
  );
}
