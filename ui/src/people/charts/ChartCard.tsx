// A card floating over the chart's stage in the corner that leaves the chart's own person in
// sight, placed again as the chart, its scale, the stage's size or its scrolling change.
import { useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from "react";
import { cardCorner, type StageCorner, type StageRect } from "./chartCard";

// Where the chart's own person stands in the stage, as the stage shows it.
function rootPlace(stage: HTMLElement, svg: SVGSVGElement | null): StageRect | null {
  const root = svg?.querySelector('[aria-current="true"]');
  if (!root) return null;
  const [box, frame] = [root.getBoundingClientRect(), stage.getBoundingClientRect()];
  return { left: box.left - frame.left, top: box.top - frame.top, width: box.width, height: box.height };
}

export interface ChartCardProps {
  stage: RefObject<HTMLDivElement | null>;
  svg: RefObject<SVGSVGElement | null>;
  // The chart drawn and how it is shown ("scale width height"): a change places the card again.
  chart: unknown;
  view: string;
  children: ReactNode;
}

export function ChartCard({ stage, svg, chart, view, children }: ChartCardProps) {
  const card = useRef<HTMLDivElement>(null);
  const [corner, setCorner] = useState<StageCorner>("top-right");
  useLayoutEffect(() => {
    const frame = stage.current;
    if (!frame) return undefined;
    const place = () => {
      const size = { width: card.current?.offsetWidth ?? 0, height: card.current?.offsetHeight ?? 0 };
      setCorner(cardCorner(rootPlace(frame, svg.current), { width: frame.clientWidth, height: frame.clientHeight }, size));
    };
    place();
    frame.addEventListener("scroll", place, { passive: true });
    return () => frame.removeEventListener("scroll", place);
  }, [stage, svg, chart, view]);
  return (
    <div ref={card} className="tree-chart-card" data-corner={corner}>
      {children}
    </div>
  );
}
