// Finding coordinates for a place's text: the built-in gazetteer first, then, when the user has
// switched online search on (or asks once), the online place-search service the build names,
// tried with ever shorter forms of the text. Replies of the service are cached by address.
import { failureText, invoke } from "../backend/bridge";
import { PLACE_SEARCH } from "../prefs/buildSettings";
import { getPlaceOnlineServices } from "./placeOnlineServices";
import { validCoordinates, type LocationHit } from "./placeModel";

export const TOO_SHORT = "Enter at least two characters to find a location.";
export const BUSY = "Location search is busy. Wait a moment and try again.";
export const UNAVAILABLE = "Location search is unavailable. Try again later or enter coordinates manually.";
export const INVALID_REPLY = "Location search returned an invalid response. Try again later.";
export const TIMED_OUT = "Location search timed out. Try again or enter coordinates manually.";
export const UNREACHABLE = "Cannot reach location search. Check your connection or enter coordinates manually.";

export const SEARCH_TIMEOUT_MS = 15000;

// A failure as its sentence; `stops` marks those after which a run of searches should end
// (no network, or the service asking to slow down).
export interface SearchFailure {
  error: string;
  stops: boolean;
}

export type SearchOutcome = { ok: true; hits: LocationHit[]; online: boolean } | ({ ok: false } & SearchFailure);

function failed(error: string, stops = false): SearchOutcome & { ok: false } {
  return { ok: false, error, stops };
}

// Decomposed, accents dropped, lower case, each run of other characters than letters and
// digits one blank.
export function fold(text: string): string {
  return text
    .normalize("NFD")
    .replace(/\p{M}+/gu, "")
    .toLowerCase()
    .replace(/[^\p{L}\p{N}]+/gu, " ")
    .trim();
}

export function commaParts(text: string): string[] {
  return text
    .split(",")
    .map((part) => part.replace(/\s+/g, " ").trim())
    .filter((part) => part !== "");
}

const MAX_VARIANTS = 7;

// The texts asked of the service, most complete first and the first and last part at the end.
export function queryVariants(text: string): string[] {
  const parts = commaParts(text);
  if (parts.length < 3) return [parts.join(", ")];
  const first = parts[0];
  const last = parts[parts.length - 1];
  const middles: number[] = [];
  for (let at = parts.length - 2; at >= 1; at -= 1) middles.push(at);
  const candidates = [
    parts.join(", "),
    ...middles.map((skip) => parts.filter((_, at) => at !== skip).join(", ")),
    ...middles.map((at) => [first, parts[at], last].join(", ")),
  ];
  const pair = [first, last].join(", ");
  const variants = [...new Set(candidates)].filter((variant) => variant !== pair).slice(0, MAX_VARIANTS);
  return [...variants, pair];
}

function sameHit(a: LocationHit, b: LocationHit): boolean {
  return a.label === b.label && a.latitude === b.latitude && a.longitude === b.longitude;
}

// --- The online service ---------------------------------------------------------------------

const LAYERS = ["locality", "district", "city", "county", "state", "country"];
const RESULTS = 5;
const CACHE_SIZE = 50;
const LABEL_KEYS = ["name", "street", "city", "county", "state", "country"];

const cache = new Map<string, LocationHit[]>();

export function clearSearchCache(): void {
  cache.clear();
}

export function queryAddress(endpoint: string, query: string): string {
  const address = new URL(endpoint);
  address.searchParams.set("q", query);
  address.searchParams.set("limit", String(RESULTS));
  address.searchParams.set("lang", "en");
  for (const layer of LAYERS) address.searchParams.append("layer", layer);
  return address.toString();
}

function text(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

// The point features of a feature collection as hits, or null for any other reply.
export function readFeatures(reply: unknown): LocationHit[] | null {
  if (reply === null || typeof reply !== "object") return null;
  const collection = reply as { type?: unknown; features?: unknown };
  if (collection.type !== "FeatureCollection" || !Array.isArray(collection.features)) return null;
  const hits: LocationHit[] = [];
  for (const feature of collection.features as unknown[]) {
    if (feature === null || typeof feature !== "object") continue;
    const { geometry, properties } = feature as { geometry?: { type?: unknown; coordinates?: unknown }; properties?: Record<string, unknown> };
    if (geometry?.type !== "Point" || !Array.isArray(geometry.coordinates)) continue;
    const [longitude, latitude] = geometry.coordinates as unknown[];
    if (!validCoordinates(latitude, longitude)) continue;
    const values = LABEL_KEYS.map((key) => text(properties?.[key])).filter((value) => value !== "");
    const code = text(properties?.countrycode).toUpperCase();
    const hit: LocationHit = {
      label: [...new Set(values)].join(", "),
      latitude: latitude as number,
      longitude: longitude as number,
      country_code: /^[A-Z]{2}$/.test(code) ? code : null,
      exact: false,
      approximate: false,
      online: true,
    };
    if (!hits.some((kept) => sameHit(kept, hit))) hits.push(hit);
    if (hits.length === RESULTS) break;
  }
  return hits;
}

type Query = { ok: true; hits: LocationHit[] } | { ok: false; status: number; failure: SearchFailure };

function aborted(signal: AbortSignal | undefined): boolean {
  return signal?.aborted === true;
}

async function askService(endpoint: string, query: string, signal?: AbortSignal): Promise<Query> {
  const address = queryAddress(endpoint, query);
  const cached = cache.get(address);
  if (cached) return { ok: true, hits: cached };
  let response: Response;
  try {
    response = await fetch(address, { credentials: "omit", signal });
  } catch (failure) {
    if (aborted(signal)) throw failure;
    return { ok: false, status: 0, failure: { error: UNREACHABLE, stops: true } };
  }
  if (response.status === 429) return { ok: false, status: 429, failure: { error: BUSY, stops: true } };
  if (!response.ok) return { ok: false, status: response.status, failure: { error: UNAVAILABLE, stops: false } };
  let hits: LocationHit[] | null;
  try {
    hits = readFeatures(await response.json());
  } catch (failure) {
    if (aborted(signal)) throw failure;
    hits = null;
  }
  if (!hits) return { ok: false, status: response.status, failure: { error: INVALID_REPLY, stops: false } };
  if (cache.size >= CACHE_SIZE) cache.delete(cache.keys().next().value!);
  cache.set(address, hits);
  return { ok: true, hits };
}

// The service's hits for the first variant whose hits name the text's first part; the last
// variant, tried also when the service fails on an earlier one, answers whatever it finds.
export async function searchOnline(endpoint: string, textToFind: string, signal?: AbortSignal): Promise<SearchOutcome> {
  const variants = queryVariants(textToFind);
  const wanted = fold(commaParts(textToFind)[0] ?? "");
  for (let at = 0; at < variants.length; at += 1) {
    const last = at === variants.length - 1;
    let reply = await askService(endpoint, variants[at], signal);
    if (!reply.ok && !last && reply.status >= 500) {
      reply = await askService(endpoint, variants[variants.length - 1], signal);
      if (!reply.ok) return { ok: false, ...reply.failure };
      return { ok: true, hits: reply.hits, online: true };
    }
    if (!reply.ok) return { ok: false, ...reply.failure };
    if (last) return { ok: true, hits: reply.hits, online: true };
    const kept = reply.hits.filter((hit) => fold(commaParts(hit.label)[0] ?? "") === wanted);
    if (kept.length > 0) return { ok: true, hits: kept, online: true };
  }
  return { ok: true, hits: [], online: true };
}

// --- The whole search -------------------------------------------------------------------------

interface LocalMatch {
  label: string;
  latitude: number;
  longitude: number;
  country_code: string | null;
  exact: boolean;
  approximate: boolean;
}

export async function offlineHits(query: string): Promise<LocationHit[]> {
  let matches: LocalMatch[];
  try {
    matches = await invoke<LocalMatch[]>("local_place_search", { query });
  } catch {
    return [];
  }
  return matches
    .filter((match) => validCoordinates(match.latitude, match.longitude))
    .map((match) => ({ ...match, country_code: match.country_code || null, online: false }));
}

export function combineHits(offline: readonly LocationHit[], online: readonly LocationHit[]): LocationHit[] {
  const exact = offline.filter((hit) => !hit.approximate);
  const fresh = online.filter((hit) => !offline.some((known) => sameHit(known, hit)));
  return [...exact, ...fresh, ...offline.filter((hit) => hit.approximate)];
}

export interface SearchOptions {
  // Online this once, whatever the user's switch says.
  force?: boolean;
  signal?: AbortSignal;
  // Called with the offline hits as soon as they are known, while the online search runs.
  onOffline?: (hits: LocationHit[]) => void;
}

// The service's address: the build's, or under WebDriver the one a test names.
export function placeSearchEndpoint(): string {
  if (globalThis.navigator?.webdriver === true) {
    const given = (globalThis as Record<string, unknown>).__KIVORA_PLACE_SEARCH__;
    if (typeof given === "string" && given.trim() !== "") return given.trim();
  }
  return PLACE_SEARCH;
}

export function onlineSearchOn(): boolean {
  return placeSearchEndpoint() !== "" && getPlaceOnlineServices().onlineSearch;
}

export async function searchLocations(textToFind: string, options: SearchOptions = {}): Promise<SearchOutcome> {
  const query = textToFind.trim();
  if (query.length < 2) return failed(TOO_SHORT);
  const offline = await offlineHits(query);
  const endpoint = placeSearchEndpoint();
  if (endpoint === "" || !(options.force || getPlaceOnlineServices().onlineSearch)) return { ok: true, hits: offline, online: false };
  if (globalThis.navigator?.onLine === false) {
    if (options.force && !offline.some((hit) => !hit.approximate)) return failed(UNREACHABLE, true);
    return { ok: true, hits: offline, online: false };
  }
  options.onOffline?.(offline);
  let online: SearchOutcome;
  try {
    online = await searchOnline(endpoint, query, options.signal);
  } catch (failure) {
    if (timedOut(options.signal)) return failed(TIMED_OUT);
    return failed(failureText(failure));
  }
  if (!online.ok) return offline.length > 0 ? { ok: true, hits: offline, online: true } : online;
  return { ok: true, hits: combineHits(offline, online.hits), online: true };
}

const TIMEOUT_REASON = "kivora-search-timeout";

function timedOut(signal: AbortSignal | undefined): boolean {
  return signal?.aborted === true && signal.reason === TIMEOUT_REASON;
}

// A signal that ends at the time-out or when `cancel` is called, whichever comes first.
export function searchDeadline(ms = SEARCH_TIMEOUT_MS): { signal: AbortSignal; cancel: () => void } {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(TIMEOUT_REASON), ms);
  return {
    signal: controller.signal,
    cancel: () => {
      clearTimeout(timer);
      controller.abort();
    },
  };
}
