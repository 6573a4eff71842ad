// The user's choices about the place map's online services, kept in local storage and shared
// by every map and by the location lookup of the page: an update reaches every open view at once.
import { useSyncExternalStore } from "react";
import { readLocalValue, storage } from "../prefs/settingsStore";
import { holdPolicyToChoice } from "./onlinePolicy";

export type MapStyle = "themed" | "standard" | "satellite";

export interface PlaceOnlineServices {
  onlineTiles: boolean;
  onlineSearch: boolean;
  mapStyle: MapStyle;
}

export const MAP_STYLES: readonly { id: MapStyle; label: string; tooltip: string }[] = [
  { id: "themed", label: "Themed", tooltip: "The offline base map in the colours of the app theme" },
  { id: "standard", label: "Standard", tooltip: "A conventional light map; the online street map when online map tiles are on" },
  { id: "satellite", label: "Satellite", tooltip: "Aerial imagery; needs online map tiles" },
];

const KEY = "kivora-place-online-services";

function isMapStyle(value: unknown): value is MapStyle {
  return MAP_STYLES.some((style) => style.id === value);
}

// Anything stored is trusted only as far as it has the record's form.
export function readPlaceOnlineServices(text: string | undefined): PlaceOnlineServices {
  let stored: Record<string, unknown> = {};
  try {
    const parsed: unknown = JSON.parse(text ?? "{}");
    if (parsed !== null && typeof parsed === "object" && !Array.isArray(parsed)) stored = parsed as Record<string, unknown>;
  } catch {
    // An unreadable record counts as none.
  }
  const onlineTiles = stored.onlineTiles === true;
  return {
    onlineTiles,
    onlineSearch: stored.onlineSearch === true,
    mapStyle: isMapStyle(stored.mapStyle) ? stored.mapStyle : onlineTiles ? "standard" : "themed",
  };
}

let current: PlaceOnlineServices = readPlaceOnlineServices(readLocalValue(storage(), KEY));
const listeners = new Set<() => void>();

export function getPlaceOnlineServices(): PlaceOnlineServices {
  return current;
}

// Once the page has started holding its policy to the choice (`holdPolicyToChoice`), a choice
// the policy cannot take at once reloads the page, whose views then start from the stored one.
let reloadPage: (() => void) | null = null;

export function startHoldingPolicyToChoice(reload = () => window.location.reload()): void {
  reloadPage = reload;
  holdPolicyToChoice(current);
}

export function updatePlaceOnlineServices(changes: Partial<PlaceOnlineServices>): void {
  current = { ...current, ...changes };
  try {
    storage()?.setItem(KEY, JSON.stringify(current));
  } catch {
    // Without storage the choice lasts until the page goes.
  }
  if (reloadPage && holdPolicyToChoice(current)) {
    reloadPage();
    return;
  }
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function usePlaceOnlineServices(): PlaceOnlineServices {
  return useSyncExternalStore(subscribe, getPlaceOnlineServices);
}
