// The tree's places as pins on a world map: Leaflet over the built-in offline base map, with
// online tiles only once the user turns them on. Place names come from imported files, so they
// reach Leaflet only as text nodes, never as markup.
import "leaflet/dist/leaflet.css";
import "./placeMap.css";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type * as Leaflet from "leaflet";
import { baseMapLayer } from "./baseMapLayer";
import { labelsInView, withoutOverlaps, type LabelBox, type MapLabel } from "./mapLabels";
import { loadMapLibraries, type MapLibraries, type OfflineBaseMap } from "./offlineBaseMap";
import { MAP_STYLES, updatePlaceOnlineServices, usePlaceOnlineServices, type MapStyle } from "./placeOnlineServices";
import { validCoordinates } from "./placeModel";
import { TILE_SOURCES, tileHost, tileSourceInUse, type TileSource } from "./tileSource";

export interface MapPlace {
  id: number;
  name: string;
  latitude?: number | null;
  longitude?: number | null;
}

export interface PlaceMapProps {
  places: readonly MapPlace[];
  selectedId: number | null;
  onSelect: (id: number) => void;
  // Given when the selected place's position may be changed.
  onLocate?: (latitude: number, longitude: number) => void;
  placing?: boolean;
  // Fills the height its parent gives it (a workspace's pane) instead of keeping its own.
  fill?: boolean;
}

const WORLD: Leaflet.LatLngTuple = [20, 0];
const WORLD_ZOOM = 2;
const BASE_PANE = "kivora-base-map";
const LABEL_PANE = "kivora-base-labels";
const WHEEL_LINE = 20;
const ZOOM_SETTLE_MS = 200;
const PIN_SIZE = 22;
const SELECTED_PIN_SIZE = 28;

// A longitude brought into −180…180, as the map reports it after wrapping around the date line.
export function wrapLongitude(longitude: number): number {
  if (longitude >= -180 && longitude <= 180) return longitude;
  return ((((longitude + 180) % 360) + 360) % 360) - 180;
}

export function hasPin(place: MapPlace): place is MapPlace & { latitude: number; longitude: number } {
  return validCoordinates(place.latitude, place.longitude);
}

function textElement(tag: string, className: string, text: string): HTMLElement {
  const element = document.createElement(tag);
  element.className = className;
  element.textContent = text;
  return element;
}

function capitalised(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

// --- The layers ---------------------------------------------------------------------------

function drawBaseMap(L: typeof Leaflet, map: Leaflet.Map, baseMap: OfflineBaseMap): void {
  map.createPane(BASE_PANE).style.zIndex = "150";
  const labels = map.createPane(LABEL_PANE);
  labels.style.zIndex = "450";
  labels.style.pointerEvents = "none";
  baseMapLayer(L, baseMap, BASE_PANE).addTo(map);
  map.attributionControl.addAttribution("Offline base map: Natural Earth (public domain)");
}

// The label styles' sizes (placeMap.css): a country's name centred on its point, in capitals
// spaced apart; a town's beside its dot.
const COUNTRY_FONT = { size: 12, weight: 600, spacing: 0.08 };
const TOWN_FONT = { size: 11, weight: 400, spacing: 0 };
const TOWN_DOT = 6;
const LINE = 1.25;

// A label's box on the screen, measured from its text without laying it out; where the page
// cannot measure text, from its length.
function labelBoxes(map: Leaflet.Map, family: string): (label: MapLabel) => LabelBox {
  const measure = document.createElement("canvas").getContext?.("2d") ?? null;
  return (label) => {
    const font = label.kind === "country" ? COUNTRY_FONT : TOWN_FONT;
    const text = label.kind === "country" ? label.name.toUpperCase() : label.name;
    let width = text.length * font.size * 0.6;
    if (measure) {
      measure.font = `${font.weight} ${font.size}px ${family}`;
      width = measure.measureText(text).width;
    }
    width += text.length * font.spacing * font.size;
    const at = map.latLngToContainerPoint(label.point);
    const half = (font.size * LINE) / 2;
    const left = label.kind === "country" ? at.x - width / 2 : at.x - TOWN_DOT;
    const right = label.kind === "country" ? at.x + width / 2 : at.x + TOWN_DOT + width;
    return { left, right, top: at.y - half, bottom: at.y + half };
  };
}

function labelLayer(L: typeof Leaflet, map: Leaflet.Map, baseMap: OfflineBaseMap): () => void {
  const layer = L.layerGroup().addTo(map);
  return () => {
    layer.clearLayers();
    const bounds = map.getBounds();
    const view = { south: bounds.getSouth(), west: bounds.getWest(), north: bounds.getNorth(), east: bounds.getEast() };
    const boxes = labelBoxes(map, getComputedStyle(map.getContainer()).fontFamily || "sans-serif");
    for (const label of withoutOverlaps(labelsInView(baseMap, view, map.getZoom()), boxes)) {
      const element = textElement("span", "offline-label-text", label.name);
      const icon = L.divIcon({ className: `offline-label offline-label-${label.kind}`, html: element, iconSize: undefined });
      L.marker(label.point, { icon, pane: LABEL_PANE, interactive: false, keyboard: false }).addTo(layer);
    }
  };
}

// A tile layer that, while the browser is offline, draws empty tiles instead of requesting any.
function tileLayer(L: typeof Leaflet, source: TileSource): Leaflet.TileLayer {
  class OfflineAwareTiles extends L.TileLayer {
    protected createTile(coords: Leaflet.Coords, done: Leaflet.DoneCallback): HTMLElement {
      if (navigator.onLine !== false) return super.createTile(coords, done);
      const empty = document.createElement("div");
      setTimeout(() => done(undefined, empty), 0);
      return empty;
    }
  }
  return new OfflineAwareTiles(source.tiles, { maxZoom: 19, maxNativeZoom: source.nativeZoom, attribution: source.attribution });
}

function pinIcon(L: typeof Leaflet, selected: boolean): Leaflet.DivIcon {
  const size = selected ? SELECTED_PIN_SIZE : PIN_SIZE;
  return L.divIcon({
    className: selected ? "place-pin place-pin-selected" : "place-pin",
    iconSize: [size, size],
    iconAnchor: [size / 2, size / 2],
  });
}

// --- Wheel and trackpad -------------------------------------------------------------------

function wheelUnit(event: WheelEvent, map: Leaflet.Map): number {
  if (event.deltaMode === WheelEvent.DOM_DELTA_LINE) return WHEEL_LINE;
  if (event.deltaMode === WheelEvent.DOM_DELTA_PAGE) return map.getSize().y;
  return 1;
}

// A wheel pans the map; with Ctrl or ⌘ (as a pinch arrives) it zooms around the pointer, and
// settles on a whole zoom level once the gesture stops. The page never scrolls from it.
function handleWheel(map: Leaflet.Map, element: HTMLElement): () => void {
  let settle: ReturnType<typeof setTimeout> | undefined;
  const onWheel = (event: WheelEvent) => {
    event.preventDefault();
    const unit = wheelUnit(event, map);
    if (event.ctrlKey || event.metaKey) {
      const around = map.mouseEventToContainerPoint(event as unknown as MouseEvent);
      const change = Math.max(-1, Math.min(1, (-event.deltaY * unit) / 50));
      map.setZoomAround(around, map.getZoom() + change, { animate: false });
      clearTimeout(settle);
      settle = setTimeout(() => map.setZoomAround(around, Math.round(map.getZoom()), { animate: false }), ZOOM_SETTLE_MS);
    } else {
      map.panBy([event.deltaX * unit, event.deltaY * unit], { animate: false });
    }
  };
  element.addEventListener("wheel", onWheel, { passive: false });
  return () => {
    clearTimeout(settle);
    element.removeEventListener("wheel", onWheel);
  };
}

// --- The component ------------------------------------------------------------------------

interface Started {
  libraries: MapLibraries;
  map: Leaflet.Map;
}

type TileNotice = { kind: "offline" | "failed"; source: TileSource } | null;

export function PlaceMap({ places, selectedId, onSelect, onLocate, placing = false, fill = false }: PlaceMapProps) {
  const services = usePlaceOnlineServices();
  const source = tileSourceInUse(services);
  const element = useRef<HTMLDivElement>(null);
  const [started, setStarted] = useState<Started | null>(null);
  const [failed, setFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const [tileAttempt, setTileAttempt] = useState(0);
  const [tileNotice, setTileNotice] = useState<TileNotice>(null);
  // The handlers Leaflet holds read the latest props through these.
  const latest = useRef({ onSelect, onLocate, placing });
  latest.current = { onSelect, onLocate, placing };

  // Start: the libraries, the map, the base map, its labels, the wheel and the size.
  useEffect(() => {
    const container = element.current;
    if (!container) return;
    let cancelled = false;
    let stop = () => {};
    setFailed(false);
    loadMapLibraries().then(
      (libraries) => {
        if (cancelled) return;
        const L = libraries.leaflet;
        const map = L.map(container, {
          center: WORLD,
          zoom: WORLD_ZOOM,
          minZoom: 1,
          maxZoom: 18,
          zoomSnap: 0,
          // The base map and the labels are redrawn for each zoom instead of scaled in between.
          zoomAnimation: false,
          scrollWheelZoom: false,
          worldCopyJump: true,
        });
        drawBaseMap(L, map, libraries.baseMap);
        const relabel = labelLayer(L, map, libraries.baseMap);
        map.on("moveend", relabel);
        relabel();
        map.on("click", (event: Leaflet.LeafletMouseEvent) => {
          const { placing: isPlacing, onLocate: locate } = latest.current;
          if (isPlacing && locate) locate(event.latlng.lat, wrapLongitude(event.latlng.lng));
        });
        const endWheel = handleWheel(map, container);
        const observer = typeof ResizeObserver === "function" ? new ResizeObserver(() => map.invalidateSize({ animate: false })) : null;
        observer?.observe(container);
        stop = () => {
          observer?.disconnect();
          endWheel();
          map.remove();
        };
        setStarted({ libraries, map });
      },
      () => {
        if (!cancelled) setFailed(true);
      },
    );
    return () => {
      cancelled = true;
      stop();
      setStarted(null);
    };
  }, [attempt]);

  // Online tiles: a layer only while one is in use, made anew on every change and Retry.
  useEffect(() => {
    setTileNotice(null);
    if (!started || !source) return;
    const layer = tileLayer(started.libraries.leaflet, source);
    const showOffline = () => setTileNotice({ kind: "offline", source });
    const backOnline = () => {
      setTileNotice(null);
      layer.redraw();
    };
    layer.on("tileerror", () => {
      if (navigator.onLine !== false) setTileNotice({ kind: "failed", source });
    });
    layer.on("tileload", () => setTileNotice((notice) => (notice?.kind === "failed" ? null : notice)));
    layer.addTo(started.map);
    if (navigator.onLine === false) showOffline();
    window.addEventListener("offline", showOffline);
    window.addEventListener("online", backOnline);
    return () => {
      window.removeEventListener("offline", showOffline);
      window.removeEventListener("online", backOnline);
      layer.remove();
    };
  }, [started, source, tileAttempt]);

  // Pins, and the view that shows them.
  useEffect(() => {
    if (!started) return;
    const { map } = started;
    const L = started.libraries.leaflet;
    const pins = L.layerGroup().addTo(map);
    let selected: Leaflet.Marker | null = null;
    const shown = places.filter(hasPin);
    for (const place of shown) {
      const isSelected = place.id === selectedId;
      const marker = L.marker([place.latitude, place.longitude], {
        icon: pinIcon(L, isSelected),
        title: place.name,
        alt: place.name,
        draggable: isSelected && onLocate !== undefined,
        zIndexOffset: isSelected ? 1000 : 0,
        bubblingMouseEvents: false,
      });
      marker.bindTooltip(textElement("span", "place-pin-name", place.name));
      marker.on("click", () => latest.current.onSelect(place.id));
      marker.on("dragend", () => {
        const at = marker.getLatLng();
        latest.current.onLocate?.(at.lat, wrapLongitude(at.lng));
      });
      marker.addTo(pins);
      marker.getElement()?.setAttribute("aria-label", place.name);
      if (isSelected) selected = marker;
    }
    const closest = source ? 11 : 8;
    if (selected) map.setView(selected.getLatLng(), closest, { animate: false });
    else if (shown.length > 0) {
      const bounds = L.latLngBounds(shown.map((place) => [place.latitude, place.longitude] as Leaflet.LatLngTuple));
      const zoom = Math.min(Math.floor(map.getBoundsZoom(bounds, false, L.point(60, 60))), closest);
      map.setView(bounds.getCenter(), zoom, { animate: false });
    } else map.setView(WORLD, WORLD_ZOOM, { animate: false });
    return () => {
      pins.remove();
    };
  }, [started, places, selectedId, onLocate, source]);

  const style = services.mapStyle;
  const street = TILE_SOURCES[0];
  const satellite = TILE_SOURCES[1];
  // Leaflet gives the element classes of its own, `overflow: hidden` among them. React writing
  // the class list would drop them, and the map's panes would then be drawn over the whole
  // window, so the placing class is switched here instead.
  useLayoutEffect(() => {
    element.current?.classList.toggle("placing", placing);
  }, [placing]);

  const chooseStyle = (mapStyle: MapStyle) => updatePlaceOnlineServices({ mapStyle });
  const setOnlineTiles = (onlineTiles: boolean) =>
    updatePlaceOnlineServices(onlineTiles && style === "themed" ? { onlineTiles, mapStyle: "standard" } : { onlineTiles });

  return (
    <div className={fill ? "place-map fill" : "place-map"}>
      <div className="place-map-frame">
        <div
          ref={element}
          className="place-map-view"
          role="region"
          aria-label="Map of tree places"
          data-base-map="offline"
          data-map-style={style}
          data-tile-layer={source?.id ?? "none"}
          data-online-tiles={services.onlineTiles ? "on" : "off"}
        />
        <fieldset className="place-map-style">
          <legend>Map style</legend>
          {MAP_STYLES.map((option) => (
            <label key={option.id} title={option.tooltip} className={option.id === style ? "chosen" : undefined}>
              <input type="radio" name="map-style" value={option.id} checked={option.id === style} onChange={() => chooseStyle(option.id)} />
              {option.label}
            </label>
          ))}
        </fieldset>
      </div>
      {failed && (
        <div className="error" role="alert">
          <span>The map could not start. Retry to load it again.</span>
          <button type="button" onClick={() => setAttempt((count) => count + 1)}>
            Retry map
          </button>
        </div>
      )}
      {tileNotice && (
        <p className="hint place-map-tiles" role="status">
          {tileNotice.kind === "offline"
            ? `You are offline. ${capitalised(tileNotice.source.noun)} tiles already shown stay; elsewhere the offline base map is shown. Your place details are still available.`
            : `Some online ${tileNotice.source.noun} tiles could not load; the offline base map is shown instead. Check your connection, then retry.`}{" "}
          <button type="button" onClick={() => setTileAttempt((count) => count + 1)}>
            {`Retry ${source?.id ?? "map"} tiles`}
          </button>
        </p>
      )}
      {style === "satellite" && !services.onlineTiles && (
        <p className="hint place-map-satellite" role="status">
          {`Satellite imagery is downloaded from ${tileHost(satellite)}, so it needs online map tiles, which are off. The offline base map is shown and nothing has been requested.`}{" "}
          <button type="button" onClick={() => setOnlineTiles(true)}>
            Turn on online map tiles
          </button>
        </p>
      )}
      <p className="hint place-map-help">
        {placing ? "Click the map to set the pin, then save the place." : "Select a pin to open a place. Drag the selected pin to adjust its coordinates."}{" "}
        Scroll to move the map; pinch, or hold Ctrl or ⌘ while scrolling, to zoom. The built-in base map works offline; a pin records a position
        without verifying a locality name.
      </p>
      <label className="check place-map-online">
        <input type="checkbox" checked={services.onlineTiles} onChange={(event) => setOnlineTiles(event.target.checked)} />
        {`Online map tiles (needs internet). When on, the map areas you view are requested from ${tileHost(street)} in the Standard style (OpenStreetMap street map) and from ${tileHost(satellite)} in the Satellite style (Sentinel-2 imagery by EOX). The Themed style never uses the internet.`}
      </label>
    </div>
  );
}
