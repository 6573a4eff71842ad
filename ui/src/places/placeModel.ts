// The Places workspace's reading of the tree's place records: a place's parts, the
// jurisdictions that hold it, the find field's filter, the hierarchy of the list, and the
// status line of each row.
import { inShares } from "../controls/inShares";

export interface PlaceRecord {
  id: number;
  name: string;
  display_name: string | null;
  latitude: number | null;
  longitude: number | null;
  hierarchy: string[];
  country_code: string | null;
  alternate_names: string[];
}

// Finite, and at most 90 and 180 from zero.
export function validCoordinates(latitude: unknown, longitude: unknown): boolean {
  return (
    typeof latitude === "number" &&
    typeof longitude === "number" &&
    Number.isFinite(latitude) &&
    Number.isFinite(longitude) &&
    Math.abs(latitude) <= 90 &&
    Math.abs(longitude) <= 180
  );
}

// The id of a jurisdiction chosen in the hierarchy that has no place record of its own.
export const VIRTUAL_PLACE_ID = -1;

// A place's jurisdiction parts, most specific first: its hierarchy, else its name at commas.
export function placeParts(place: Pick<PlaceRecord, "name" | "hierarchy">): string[] {
  const parts = place.hierarchy.length > 0 ? place.hierarchy : place.name.split(",");
  return parts.map((part) => part.trim()).filter((part) => part !== "");
}

function lowered(parts: readonly string[]): string[] {
  return parts.map((part) => part.toLowerCase());
}

// Whether the place's last parts are the jurisdiction's parts, case ignored.
export function isWithin(place: PlaceRecord, jurisdiction: readonly string[]): boolean {
  const parts = lowered(placeParts(place));
  const wanted = lowered(jurisdiction);
  if (wanted.length === 0 || wanted.length > parts.length) return false;
  const tail = parts.slice(parts.length - wanted.length);
  return tail.every((part, index) => part === wanted[index]);
}

export function placesWithin(places: readonly PlaceRecord[], jurisdiction: readonly string[]): PlaceRecord[] {
  return places.filter((place) => isWithin(place, jurisdiction));
}

// The place record whose parts are the jurisdiction's, else a virtual place standing for it.
export function jurisdictionPlace(places: readonly PlaceRecord[], jurisdiction: readonly string[]): PlaceRecord {
  const wanted = lowered(jurisdiction).join("\u0000");
  const record = places.find((place) => lowered(placeParts(place)).join("\u0000") === wanted);
  if (record) return record;
  return {
    id: VIRTUAL_PLACE_ID,
    name: jurisdiction.join(", "),
    display_name: null,
    latitude: null,
    longitude: null,
    hierarchy: [...jurisdiction],
    country_code: null,
    alternate_names: [],
  };
}

// What the find field looks in, made once a record: each keystroke filters every place.
const findTexts = new WeakMap<PlaceRecord, string>();

function findText(place: PlaceRecord): string {
  let text = findTexts.get(place);
  if (text === undefined) {
    text = [place.name, place.display_name ?? "", ...place.alternate_names, ...placeParts(place)].join(" ").toLowerCase();
    findTexts.set(place, text);
  }
  return text;
}

// Makes the find texts of a new reply's places a share a task, after the list has been drawn, so
// that the first keystroke only filters. Returns what stops it.
export function prepareFindTexts(places: readonly PlaceRecord[]): () => void {
  return inShares(places.length, 1000, (at) => findText(places[at]));
}

// The places whose names, alternate names and parts hold the trimmed text, case ignored.
export function filterPlaces(places: readonly PlaceRecord[], text: string): readonly PlaceRecord[] {
  const wanted = text.trim().toLowerCase();
  if (wanted === "") return places;
  return places.filter((place) => findText(place).includes(wanted));
}

const collator = new Intl.Collator(undefined, { sensitivity: "base", numeric: true });

export function byName(places: readonly PlaceRecord[]): PlaceRecord[] {
  return [...places].sort((a, b) => collator.compare(a.name, b.name));
}

export interface HierarchyNode {
  label: string;
  // The jurisdiction the node stands for, most specific part first.
  jurisdiction: string[];
  children: HierarchyNode[];
  places: PlaceRecord[];
}

// The places as a tree from their last part (the country) down to their first; equal labels
// meet whatever their case, and a place hangs under the node of its first part.
export function buildHierarchy(places: readonly PlaceRecord[]): HierarchyNode[] {
  const root: HierarchyNode = { label: "", jurisdiction: [], children: [], places: [] };
  const index = new Map<HierarchyNode, Map<string, HierarchyNode>>();
  for (const place of places) {
    const parts = placeParts(place);
    let node = root;
    for (let at = parts.length - 1; at >= 0; at -= 1) {
      let children = index.get(node);
      if (!children) index.set(node, (children = new Map()));
      const key = parts[at].toLowerCase();
      let child = children.get(key);
      if (!child) {
        child = { label: parts[at], jurisdiction: [parts[at], ...node.jurisdiction], children: [], places: [] };
        children.set(key, child);
        node.children.push(child);
      }
      node = child;
    }
    node.places.push(place);
  }
  const sort = (nodes: HierarchyNode[]) => {
    nodes.sort((a, b) => collator.compare(a.label, b.label));
    for (const node of nodes) sort(node.children);
  };
  sort(root.children);
  return root.children;
}

export function coordinateText(latitude: number, longitude: number): string {
  return `${latitude.toFixed(5)}, ${longitude.toFixed(5)}`;
}

// Six decimals, as coordinates are stored.
export function roundCoordinate(value: number): number {
  return Math.round(value * 1e6) / 1e6;
}

export interface LocationHit {
  label: string;
  latitude: number;
  longitude: number;
  country_code: string | null;
  exact: boolean;
  approximate: boolean;
  online: boolean;
}

// What an automatic lookup found for a place while the workspace is open.
export interface LookupResult {
  best: LocationHit | null;
  others: LocationHit[];
  confident: boolean;
  saved: boolean;
  approximate: boolean;
  review: boolean;
  online: boolean;
  error: string | null;
}

// Where an automatic lookup saved a place's pin since the workspace opened.
export interface AutoSaved {
  latitude: number;
  longitude: number;
  confident: boolean;
}

export function rowStatus(place: PlaceRecord, result: LookupResult | undefined, saved: AutoSaved | undefined): string {
  if (place.latitude !== null && place.longitude !== null && validCoordinates(place.latitude, place.longitude)) {
    const located = `Located · ${coordinateText(place.latitude, place.longitude)}`;
    if (saved && saved.latitude === place.latitude && saved.longitude === place.longitude)
      return `${located}${saved.confident ? " · located automatically" : " · best guess, check"}`;
    return located;
  }
  if (!result) return "Not located · lookup not tried yet";
  if (result.error !== null) return "Not located · lookup failed";
  if (result.approximate) return "Approximate area only; not saved";
  if (result.review) return "Possible match not saved; review it";
  if (result.best) return "Match found; not saved";
  return result.online ? "No automatic match offline or online" : "No automatic match in the built-in index";
}

export type CoordinateEntry = { ok: true; latitude: number | null; longitude: number | null } | { ok: false; error: string };

// The form's two coordinate fields as values to save, or the sentence saying what is wrong.
export function readCoordinates(latitudeText: string, longitudeText: string): CoordinateEntry {
  const latitude = latitudeText.trim();
  const longitude = longitudeText.trim();
  if (latitude === "" && longitude === "") return { ok: true, latitude: null, longitude: null };
  if (latitude === "" || longitude === "") return { ok: false, error: "Enter both coordinates, or leave both blank." };
  const lat = Number(latitude);
  const lon = Number(longitude);
  if (!Number.isFinite(lat) || !Number.isFinite(lon) || Math.abs(lat) > 90 || Math.abs(lon) > 180)
    return { ok: false, error: "Latitude must be \u221290…90; longitude \u2212180…180." };
  return { ok: true, latitude: roundCoordinate(lat), longitude: roundCoordinate(lon) };
}

// Text split at commas or at line ends, each piece trimmed and empty ones dropped.
export function splitList(text: string, separator: string | RegExp): string[] {
  return text
    .split(separator)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "");
}
