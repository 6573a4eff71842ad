// The offline base map as one canvas layer of the map. Leaflet's own vector layers project
// every point again on each zoom (some 60,000 here, over 100 ms), so the base map is projected
// once into Web Mercator pixels at zoom 0 and each redraw only scales it, keeps what lies in
// the view and half a screen around it, and drops points closer than a pixel together. A
// canvas rather than SVG: a software-drawn window repaints SVG outlines with every frame of
// the page, while a canvas's bitmap is only copied.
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

// Where a path is traced: a canvas's context, or anything else with its three calls.
export interface PathSink {
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  closePath(): void;
}

function trace(sink: PathSink, flat: readonly number[], closed: boolean): void {
  sink.moveTo(flat[0], flat[1]);
  for (let i = 2; i < flat.length; i += 2) sink.lineTo(flat[i], flat[i + 1]);
  if (closed) sink.closePath();
}

function pointsOf(L: typeof Leaflet, flat: readonly number[]): Leaflet.Point[] {
  const points: Leaflet.Point[] = [];
  for (let i = 0; i < flat.length; i += 2) points.push(L.point(flat[i], flat[i + 1]));
  return points;
}

function flatten(points: readonly Leaflet.Point[]): number[] {
  return points.flatMap((point) => [point.x, point.y]);
}

// Outlines cut to the drawn area, so no coordinate grows with the zoom; gives how many were traced.
export function traceAreas(L: typeof Leaflet, shapes: readonly Shape[], at: Placement, sink: PathSink): number {
  const bounds = L.bounds([at.minX, at.minY], [at.maxX, at.maxY]);
  let traced = 0;
  for (const shape of shapes) {
    const seen = visibility(shape, at);
    if (seen === "outside") continue;
    let flat = layerPoints(shape, at);
    if (seen === "partly") flat = flatten(L.PolyUtil.clipPolygon(pointsOf(L, flat), bounds, true));
    if (flat.length < 6) continue;
    trace(sink, flat, true);
    traced += 1;
  }
  return traced;
}

// Lines cut to the drawn area: each stretch inside it becomes a line of its own.
export function traceLines(L: typeof Leaflet, shapes: readonly Shape[], at: Placement, sink: PathSink): void {
  const bounds = L.bounds([at.minX, at.minY], [at.maxX, at.maxY]);
  for (const shape of shapes) {
    const seen = visibility(shape, at);
    if (seen === "outside") continue;
    const flat = layerPoints(shape, at);
    if (flat.length < 4) continue;
    if (seen === "inside") {
      trace(sink, flat, false);
      continue;
    }
    const points = pointsOf(L, flat);
    let run: number[] = [];
    for (let i = 0; i + 1 < points.length; i += 1) {
      const segment = L.LineUtil.clipSegment(points[i], points[i + 1], bounds, i > 0, true);
      if (!segment) continue;
      const [a, b] = segment as Leaflet.Point[];
      if (run.length === 0 || run[run.length - 2] !== a.x || run[run.length - 1] !== a.y) {
        if (run.length >= 4) trace(sink, run, false);
        run = [a.x, a.y];
      }
      run.push(b.x, b.y);
    }
    if (run.length >= 4) trace(sink, run, false);
  }
}

// The base map's colours, from the map element's properties (placeMap.css) as the theme, the
// look and the map's style set them, resolved by the page to plain colours a canvas takes.
interface Colours {
  land: string;
  sea: string;
  coast: string;
  boundary: string;
}

function coloursOf(container: HTMLElement): Colours {
  const probe = container.appendChild(document.createElement("span"));
  probe.style.display = "none";
  const read = (property: string) => {
    probe.style.color = `var(${property})`;
    return getComputedStyle(probe).color;
  };
  const colours = { land: read("--map-land"), sea: read("--map-sea"), coast: read("--map-coast"), boundary: read("--map-border-line") };
  probe.remove();
  return colours;
}

const sameColours = (a: Colours | null, b: Colours) => a !== null && a.land === b.land && a.sea === b.sea && a.coast === b.coast && a.boundary === b.boundary;

// Where the page cannot draw (a test page without a canvas), the outlines are still laid out.
const NOWHERE: PathSink = { moveTo: () => {}, lineTo: () => {}, closePath: () => {} };

// Land, then lakes over it, then the dashed borders, with the widths of the map's look.
function paint(context: CanvasRenderingContext2D | null, L: typeof Leaflet, projected: ProjectedBaseMap, at: Placement, colours: Colours): number {
  if (!context) {
    traceAreas(L, projected.water, at, NOWHERE);
    traceLines(L, projected.borders, at, NOWHERE);
    return traceAreas(L, projected.land, at, NOWHERE);
  }
  context.miterLimit = 4;
  const area = (shapes: readonly Shape[], fill: string, width: number) => {
    context.beginPath();
    const traced = traceAreas(L, shapes, at, context);
    context.fillStyle = fill;
    context.fill("evenodd");
    context.strokeStyle = colours.coast;
    context.lineWidth = width;
    context.stroke();
    return traced;
  };
  const land = area(projected.land, colours.land, 0.8);
  area(projected.water, colours.sea, 0.5);
  context.beginPath();
  traceLines(L, projected.borders, at, context);
  context.strokeStyle = colours.boundary;
  context.lineWidth = 0.6;
  context.setLineDash([2, 3]);
  context.stroke();
  context.setLineDash([]);
  return land;
}

// Root attributes that change the theme or the look, and the map's own that change its style.
const THEME_ATTRIBUTES = ["data-theme", "data-theme-variant", "data-interface", "style"];
const STYLE_ATTRIBUTES = ["data-map-style", "data-tile-layer"];

// The layer: one canvas of the given pane, drawn only when the view or the colours change, so
// that the page's other repaints copy a bitmap instead of drawing every outline again. It
// reaches half a screen beyond the view on each side, so a drag shows land until it ends.
// `data-land` tells how many land outlines the last drawing holds.
export function baseMapLayer(L: typeof Leaflet, baseMap: OfflineBaseMap, pane: string): Leaflet.Layer {
  const projected = projectBaseMap(baseMap);
  const canvas = document.createElement("canvas");
  canvas.className = "offline-base-map";
  let map: Leaflet.Map | null = null;
  let colours: Colours | null = null;

  const redraw = () => {
    if (!map) return;
    const size = map.getSize();
    const topLeft = map.containerPointToLayerPoint([-size.x / 2, -size.y / 2]).round();
    const [width, height] = [size.x * 2, size.y * 2];
    const origin = map.getPixelOrigin();
    const at: Placement = {
      scale: map.options.crs!.scale(map.getZoom()) / WORLD,
      originX: origin.x,
      originY: origin.y,
      minX: topLeft.x,
      minY: topLeft.y,
      maxX: topLeft.x + width,
      maxY: topLeft.y + height,
    };
    colours ??= coloursOf(map.getContainer());
    const ratio = window.devicePixelRatio || 1;
    L.DomUtil.setPosition(canvas, topLeft);
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
    // A new size clears the bitmap; the same size is cleared by hand, in the bitmap's pixels.
    const [pixelsX, pixelsY] = [Math.round(width * ratio), Math.round(height * ratio)];
    const context = canvas.getContext("2d");
    if (canvas.width !== pixelsX || canvas.height !== pixelsY) [canvas.width, canvas.height] = [pixelsX, pixelsY];
    else {
      context?.setTransform(1, 0, 0, 1, 0, 0);
      context?.clearRect(0, 0, pixelsX, pixelsY);
    }
    // Layer pixels onto the bitmap's: the canvas's corner is the layer's `topLeft`.
    context?.setTransform(ratio, 0, 0, ratio, -topLeft.x * ratio, -topLeft.y * ratio);
    canvas.dataset.land = String(paint(context, L, projected, at, colours));
  };

  // A change of theme, look or map style redraws only when it changes the colours.
  const recolour = () => {
    if (!map) return;
    const now = coloursOf(map.getContainer());
    if (sameColours(colours, now)) return;
    colours = now;
    redraw();
  };
  const observer = typeof MutationObserver === "function" ? new MutationObserver(recolour) : null;

  const Layer = L.Layer.extend({
    onAdd(this: Leaflet.Layer, added: Leaflet.Map) {
      map = added;
      added.getPane(pane)!.appendChild(canvas);
      // Every zoom, pan and change of size ends with it, once.
      added.on("moveend", redraw);
      observer?.observe(document.documentElement, { attributes: true, attributeFilter: THEME_ATTRIBUTES });
      observer?.observe(added.getContainer(), { attributes: true, attributeFilter: STYLE_ATTRIBUTES });
      redraw();
      return this;
    },
    onRemove(this: Leaflet.Layer, removed: Leaflet.Map) {
      removed.off("moveend", redraw);
      observer?.disconnect();
      canvas.remove();
      map = null;
      colours = null;
      return this;
    },
  });
  return new Layer();
}
