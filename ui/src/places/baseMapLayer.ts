// The offline base map as one vector layer of the map. Leaflet's own vector layers project
// every point again on each zoom (some 60,000 here, over 100 ms), so the base map is projected
// once into Web Mercator pixels at zoom 0 and each redraw only scales it, keeps what lies in
// the view and half a screen around it, and drops points closer than a pixel together.
import type * as Leaflet from "leaflet";
import type { OfflineBaseMap, Outline } from "./offlineBaseMap";

// One outline or line in pixels at zoom 0 (x, y pairs), with its extent.
export interface Shape {
  points: Float64Array;
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

export interface ProjectedBaseMap {
  land: Shape[];
  water: Shape[];
  borders: Shape[];
}

const WORLD = 256; // pixels of the world at zoom 0
const MAX_LATITUDE = 85.0511287798;

// Spherical Mercator, as Leaflet's default map projection places points at zoom 0.
function toShape(outline: Outline): Shape {
  const points = new Float64Array(outline.length * 2);
  let [minX, minY, maxX, maxY] = [Infinity, Infinity, -Infinity, -Infinity];
  outline.forEach(([latitude, longitude], index) => {
    const phi = (Math.max(-MAX_LATITUDE, Math.min(MAX_LATITUDE, latitude)) * Math.PI) / 180;
    const x = WORLD * (0.5 + longitude / 360);
    const y = WORLD * (0.5 - Math.log(Math.tan(Math.PI / 4 + phi / 2)) / (2 * Math.PI));
    points[index * 2] = x;
    points[index * 2 + 1] = y;
    minX = Math.min(minX, x);
    maxX = Math.max(maxX, x);
    minY = Math.min(minY, y);
    maxY = Math.max(maxY, y);
  });
  return { points, minX, minY, maxX, maxY };
}

const projections = new WeakMap<OfflineBaseMap, ProjectedBaseMap>();

// Projected once for the page: every map shares the one base map.
export function projectBaseMap(baseMap: OfflineBaseMap): ProjectedBaseMap {
  let projected = projections.get(baseMap);
  if (!projected) {
    projected = {
      land: baseMap.countries.flatMap((country) => country.polygons.flat().map(toShape)),
      water: baseMap.lakes.flat().map(toShape),
      borders: baseMap.boundaries.map(toShape),
    };
    projections.set(baseMap, projected);
  }
  return projected;
}

// Where zoom-0 pixels land in the layer: layer = world × scale − origin.
export interface Placement {
  scale: number;
  originX: number;
  originY: number;
  // The area drawn, in layer pixels.
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

const MIN_STEP = 1; // pixels between kept points

// The shape's points in layer pixels, rounded, without points that a pixel would not show.
function layerPoints(shape: Shape, at: Placement): number[] {
  const out: number[] = [];
  const { points } = shape;
  let lastX = NaN;
  let lastY = NaN;
  for (let i = 0; i < points.length; i += 2) {
    const x = Math.round(points[i] * at.scale - at.originX);
    const y = Math.round(points[i + 1] * at.scale - at.originY);
    const end = i + 2 >= points.length;
    if (!end && Math.abs(x - lastX) + Math.abs(y - lastY) < MIN_STEP) continue;
    out.push(x, y);
    lastX = x;
    lastY = y;
  }
  return out;
}

type Visibility = "outside" | "inside" | "partly";

function visibility(shape: Shape, at: Placement): Visibility {
  const [minX, minY] = [shape.minX * at.scale - at.originX, shape.minY * at.scale - at.originY];
  const [maxX, maxY] = [shape.maxX * at.scale - at.originX, shape.maxY * at.scale - at.originY];
  if (maxX < at.minX || minX > at.maxX || maxY < at.minY || minY > at.maxY) return "outside";
  return minX >= at.minX && maxX <= at.maxX && minY >= at.minY && maxY <= at.maxY ? "inside" : "partly";
}

function path(flat: readonly number[], closed: boolean): string {
  let text = `M${flat[0]} ${flat[1]}`;
  for (let i = 2; i < flat.length; i += 2) text += `L${flat[i]} ${flat[i + 1]}`;
  return closed ? `${text}z` : text;
}

function pointsOf(L: typeof Leaflet, flat: readonly number[]): Leaflet.Point[] {
  const points: Leaflet.Point[] = [];
  for (let i = 0; i < flat.length; i += 2) points.push(L.point(flat[i], flat[i + 1]));
  return points;
}

function flatten(points: readonly Leaflet.Point[]): number[] {
  return points.flatMap((point) => [point.x, point.y]);
}

// Outlines cut to the drawn area, so no coordinate grows with the zoom.
export function areaPath(L: typeof Leaflet, shapes: readonly Shape[], at: Placement): string {
  const bounds = L.bounds([at.minX, at.minY], [at.maxX, at.maxY]);
  let text = "";
  for (const shape of shapes) {
    const seen = visibility(shape, at);
    if (seen === "outside") continue;
    let flat = layerPoints(shape, at);
    if (seen === "partly") flat = flatten(L.PolyUtil.clipPolygon(pointsOf(L, flat), bounds, true));
    if (flat.length >= 6) text += path(flat, true);
  }
  return text;
}

// Lines cut to the drawn area: each stretch inside it becomes a line of its own.
export function linePath(L: typeof Leaflet, shapes: readonly Shape[], at: Placement): string {
  const bounds = L.bounds([at.minX, at.minY], [at.maxX, at.maxY]);
  let text = "";
  for (const shape of shapes) {
    const seen = visibility(shape, at);
    if (seen === "outside") continue;
    const flat = layerPoints(shape, at);
    if (flat.length < 4) continue;
    if (seen === "inside") {
      text += path(flat, false);
      continue;
    }
    const points = pointsOf(L, flat);
    let run: number[] = [];
    for (let i = 0; i + 1 < points.length; i += 1) {
      const segment = L.LineUtil.clipSegment(points[i], points[i + 1], bounds, i > 0, true);
      if (!segment) continue;
      const [a, b] = segment as Leaflet.Point[];
      if (run.length === 0 || run[run.length - 2] !== a.x || run[run.length - 1] !== a.y) {
        if (run.length >= 4) text += path(run, false);
        run = [a.x, a.y];
      }
      run.push(b.x, b.y);
    }
    if (run.length >= 4) text += path(run, false);
  }
  return text;
}

const SVG = "http://www.w3.org/2000/svg";

function svgElement<K extends keyof SVGElementTagNameMap>(tag: K, attributes: Record<string, string>): SVGElementTagNameMap[K] {
  const element = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
  return element;
}

// The layer: land, then lakes over it, then the borders, in one SVG of the given pane.
export function baseMapLayer(L: typeof Leaflet, baseMap: OfflineBaseMap, pane: string): Leaflet.Layer {
  const projected = projectBaseMap(baseMap);
  const svg = svgElement("svg", { class: "offline-base-map", "pointer-events": "none" });
  const land = svg.appendChild(svgElement("path", { class: "offline-land", "stroke-width": "0.8", "fill-rule": "evenodd" }));
  const water = svg.appendChild(svgElement("path", { class: "offline-water", "stroke-width": "0.5", "fill-rule": "evenodd" }));
  const borders = svg.appendChild(svgElement("path", { class: "offline-boundary", "stroke-width": "0.6", "stroke-dasharray": "2 3" }));
  let map: Leaflet.Map | null = null;

  const redraw = () => {
    if (!map) return;
    const size = map.getSize();
    const topLeft = map.containerPointToLayerPoint([-size.x / 2, -size.y / 2]).round();
    const bottomRight = topLeft.add(size.multiplyBy(2));
    const origin = map.getPixelOrigin();
    const at: Placement = {
      scale: map.options.crs!.scale(map.getZoom()) / WORLD,
      originX: origin.x,
      originY: origin.y,
      minX: topLeft.x,
      minY: topLeft.y,
      maxX: bottomRight.x,
      maxY: bottomRight.y,
    };
    L.DomUtil.setPosition(svg as unknown as HTMLElement, topLeft);
    svg.setAttribute("width", String(bottomRight.x - topLeft.x));
    svg.setAttribute("height", String(bottomRight.y - topLeft.y));
    svg.setAttribute("viewBox", `${topLeft.x} ${topLeft.y} ${bottomRight.x - topLeft.x} ${bottomRight.y - topLeft.y}`);
    land.setAttribute("d", areaPath(L, projected.land, at) || "M0 0");
    water.setAttribute("d", areaPath(L, projected.water, at) || "M0 0");
    borders.setAttribute("d", linePath(L, projected.borders, at) || "M0 0");
  };

  const Layer = L.Layer.extend({
    onAdd(this: Leaflet.Layer, added: Leaflet.Map) {
      map = added;
      added.getPane(pane)!.appendChild(svg);
      // Every zoom, pan and change of size ends with it, once.
      added.on("moveend", redraw);
      redraw();
      return this;
    },
    onRemove(this: Leaflet.Layer, removed: Leaflet.Map) {
      removed.off("moveend", redraw);
      svg.remove();
      map = null;
      return this;
    },
  });
  return new Layer();
}
