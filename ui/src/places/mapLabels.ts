// Which names of the base map are written on the map for a view: countries by rank from zoom 2
// to 7, then towns by rank from zoom 4 on, at most 150 at a time; a name that would run into
// one placed before it is left out.
import type { OfflineBaseMap, Point } from "./offlineBaseMap";

export interface MapLabel {
  kind: "country" | "town";
  name: string;
  point: Point;
}

export interface ViewBounds {
  south: number;
  west: number;
  north: number;
  east: number;
}

export const MAX_LABELS = 150;

// The view widened by a fifth on each side, so names just outside it are there when it moves.
function widened(view: ViewBounds): ViewBounds {
  const height = (view.north - view.south) * 0.2;
  const width = (view.east - view.west) * 0.2;
  return { south: view.south - height, west: view.west - width, north: view.north + height, east: view.east + width };
}

// The point as the view shows it: the view may lie a world to the east or west of the data
// after the map wrapped around the date line.
function placed([latitude, longitude]: Point, area: ViewBounds): Point | null {
  if (latitude < area.south || latitude > area.north) return null;
  for (const shift of [0, 360, -360]) {
    if (longitude + shift >= area.west && longitude + shift <= area.east) return [latitude, longitude + shift];
  }
  return null;
}

export function labelsInView(baseMap: OfflineBaseMap, view: ViewBounds, zoom: number): MapLabel[] {
  const area = widened(view);
  const labels: MapLabel[] = [];
  const add = (kind: MapLabel["kind"], name: string, point: Point): boolean => {
    const at = placed(point, area);
    if (at) labels.push({ kind, name, point: at });
    return labels.length < MAX_LABELS;
  };
  if (zoom >= 2 && zoom <= 7) {
    for (const country of baseMap.countries) {
      if (country.rank <= zoom + 1 && !add("country", country.name, country.label)) return labels;
    }
  }
  if (zoom >= 4) {
    const townRank = zoom * 2 - 7;
    for (const town of baseMap.towns) {
      if (town.rank <= townRank && !add("town", town.name, town.point)) return labels;
    }
  }
  return labels;
}

// Where a label's text lies on the screen, in pixels.
export interface LabelBox {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

// Pixels kept clear between two names.
export const LABEL_GAP = 3;

// The labels, in the order given (by rank), without those whose box meets an earlier kept one.
export function withoutOverlaps<T>(labels: readonly T[], box: (label: T) => LabelBox): T[] {
  const kept: T[] = [];
  const taken: LabelBox[] = [];
  for (const label of labels) {
    const at = box(label);
    const meets = (other: LabelBox) =>
      at.left < other.right + LABEL_GAP && other.left < at.right + LABEL_GAP && at.top < other.bottom + LABEL_GAP && other.top < at.bottom + LABEL_GAP;
    if (taken.some(meets)) continue;
    kept.push(label);
    taken.push(at);
  }
  return kept;
}
