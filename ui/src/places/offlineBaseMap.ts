// The map's built-in base map: country shapes, lakes, land borders and towns, derived at build
// time from Natural Earth (scripts/offline-basemap.mjs) and shipped as a separate module that
// is loaded with Leaflet the first time a map is shown.
import type * as Leaflet from "leaflet";
import type { OfflineBaseMapAsset } from "../../generated/offline-basemap.js";

// Latitude, then longitude, as Leaflet takes them.
export type Point = [number, number];
export type Outline = Point[];
// The outer outline first, then its holes.
export type Polygon = Outline[];

export interface Country {
  name: string;
  label: Point;
  rank: number;
  polygons: Polygon[];
}

export interface Town {
  name: string;
  point: Point;
  rank: number;
}

export interface OfflineBaseMap {
  source: string;
  countries: Country[];
  lakes: Polygon[];
  boundaries: Outline[];
  towns: Town[];
}

// One delta-encoded outline or line: the first pair absolute, each further pair an offset from
// the one before, longitude before latitude, in 1/scale of a degree.
export function decodeLine(flat: readonly number[], scale: number): Outline {
  const points: Outline = [];
  let longitude = 0;
  let latitude = 0;
  for (let i = 0; i + 1 < flat.length; i += 2) {
    longitude += flat[i];
    latitude += flat[i + 1];
    points.push([latitude / scale, longitude / scale]);
  }
  return points;
}

function decodePolygon(rings: readonly (readonly number[])[], scale: number): Polygon {
  return rings.map((ring) => decodeLine(ring, scale));
}

export function decodeBaseMap(asset: OfflineBaseMapAsset): OfflineBaseMap {
  const { scale } = asset;
  return {
    source: asset.source,
    countries: asset.countries.map((country) => ({
      name: country.name,
      label: [country.label[1], country.label[0]],
      rank: country.rank,
      polygons: country.shape.map((polygon) => decodePolygon(polygon, scale)),
    })),
    lakes: asset.lakes.map((lake) => decodePolygon(lake, scale)),
    boundaries: asset.boundaries.map((line) => decodeLine(line, scale)),
    towns: asset.cities.map(([name, longitude, latitude, rank]) => ({ name, point: [latitude / scale, longitude / scale], rank })),
  };
}

export interface MapLibraries {
  leaflet: typeof Leaflet;
  baseMap: OfflineBaseMap;
}

let loading: Promise<MapLibraries> | null = null;

// Loaded once for the page and shared by every map; a failure is forgotten so the next map
// (or Retry) tries again.
export function loadMapLibraries(): Promise<MapLibraries> {
  loading ??= Promise.all([import("leaflet"), import("../../generated/offline-basemap.js")]).then(
    ([leaflet, asset]) => ({ leaflet: (leaflet as { default?: typeof Leaflet }).default ?? leaflet, baseMap: decodeBaseMap(asset.default) }),
    (failure: unknown) => {
      loading = null;
      throw failure;
    },
  );
  return loading;
}
