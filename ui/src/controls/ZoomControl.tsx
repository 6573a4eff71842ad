// The zoom of a preview: steps in and out, and fit width.
import { Icon } from "./Icon";

export const FIT_WIDTH = 0;

// The zoom one step in or out from `zoom` (0 is fit width); put when there is no step further.
export function stepZoom(zoom: number, steps: readonly number[], direction: "in" | "out"): number {
  if (zoom === FIT_WIDTH) return direction === "in" ? 100 : 75;
  if (direction === "in") return steps.find((step) => step > zoom) ?? zoom;
  return [...steps].reverse().find((step) => step < zoom) ?? zoom;
}

export function ZoomControl({ zoom, steps, onZoom }: { zoom: number; steps: readonly number[]; onZoom: (zoom: number) => void }) {
  const fit = zoom === FIT_WIDTH;
  return (
    <div className="zoom-control" role="group" aria-label="Preview zoom">
      <button
        type="button"
        aria-label="Zoom out"
        title="Zoom out"
        disabled={!fit && zoom <= steps[0]}
        onClick={() => onZoom(stepZoom(zoom, steps, "out"))}
      >
        <Icon name="zoom-out" />
      </button>
      <select aria-label="Zoom" value={zoom} onChange={(event) => onZoom(Number(event.target.value))}>
        <option value={FIT_WIDTH}>Fit width</option>
        {steps.map((step) => (
          <option key={step} value={step}>
            {step}%
          </option>
        ))}
        {!fit && !steps.includes(zoom) && <option value={zoom}>{zoom}%</option>}
      </select>
      <button
        type="button"
        aria-label="Zoom in"
        title="Zoom in"
        disabled={!fit && zoom >= steps[steps.length - 1]}
        onClick={() => onZoom(stepZoom(zoom, steps, "in"))}
      >
        <Icon name="zoom-in" />
      </button>
      <button type="button" aria-pressed={fit} onClick={() => onZoom(FIT_WIDTH)}>
        Fit width
      </button>
    </div>
  );
}
