// The place map's two online layers, and which one a choice of style uses.
import { feedHost, SATELLITE_TILES, STREET_TILES } from "../prefs/buildSettings";
import type { PlaceOnlineServices } from "./placeOnlineServices";

export interface TileSource {
  id: "street" | "satellite";
  noun: string;
  tiles: string;
  nativeZoom: number;
  attribution: string;
}

export const TILE_SOURCES: readonly TileSource[] = [
  {
    id: "street",
    noun: "street",
    tiles: STREET_TILES,
    nativeZoom: 19,
    attribution: '&copy; <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> contributors (online)',
  },
  {
    id: "satellite",
    noun: "satellite",
    tiles: SATELLITE_TILES,
    nativeZoom: 14,
    attribution:
      '<a href="https://s2maps.eu">Sentinel-2 cloudless</a> by <a href="https://eox.at">EOX IT Services GmbH</a> ' +
      "(contains modified Copernicus Sentinel data 2016), CC BY 4.0 (online)",
  },
];

export function tileSourceInUse(services: PlaceOnlineServices): TileSource | null {
  if (!services.onlineTiles) return null;
  const id = services.mapStyle === "standard" ? "street" : services.mapStyle === "satellite" ? "satellite" : null;
  return TILE_SOURCES.find((source) => source.id === id) ?? null;
}

// The host a tile address names, for the texts that tell the user where requests go.
export function tileHost(source: TileSource): string {
  return feedHost(source.tiles) ?? source.tiles;
}
