// Locating places without asking: the hits of a place's text ranked against its parts, whether
// the best may be saved without the user looking, and the run that locates every unmapped
// place one at a time.
import { commaParts, fold, searchLocations, type SearchFailure, type SearchOptions } from "./locationSearch";
import { roundCoordinate, type LocationHit, type LookupResult, type PlaceRecord } from "./placeModel";

const COUNTRY_ALIASES: Readonly<Record<string, string>> = {
  usa: "us",
  "united states of america": "us",
  uk: "gb",
  "united kingdom": "gb",
  "great britain": "gb",
};

function countryCode(part: string): string {
  return COUNTRY_ALIASES[part] ?? part;
}

interface Score {
  hit: LocationHit;
  score: number;
  first: boolean;
  country: boolean;
}

// 100 for the first part, 10 for the country, 1 for each middle part the hit's label names.
export function scoreHit(textParts: readonly string[], hit: LocationHit): Score {
  const label = commaParts(hit.label).map(fold);
  const others = label.slice(1);
  const first = label[0] === textParts[0];
  const countryPart = textParts.length >= 2 ? textParts[textParts.length - 1] : null;
  const country =
    countryPart !== null && (others.includes(countryPart) || countryCode(countryPart) === (hit.country_code ?? "").toLowerCase());
  const middles = textParts.slice(1, -1).filter((part) => others.includes(part)).length;
  return { hit, first, country, score: (first ? 100 : 0) + (country ? 10 : 0) + middles };
}

export function rankHits(text: string, hits: readonly LocationHit[]): Score[] {
  const parts = commaParts(text).map(fold);
  // Array.prototype.sort is stable: equal scores keep the search's order.
  return hits.map((hit) => scoreHit(parts, hit)).sort((a, b) => b.score - a.score);
}

export interface AutomaticResult extends LookupResult {
  // Whether the best match may be saved without the user looking at it.
  saveable: boolean;
}

export function emptyResult(online: boolean, error: string | null = null): AutomaticResult {
  return { best: null, others: [], confident: false, saved: false, approximate: false, review: false, online, error, saveable: false };
}

// The result of an automatic search for the text among its hits.
export function automaticResult(text: string, hits: readonly LocationHit[], online: boolean): AutomaticResult {
  if (hits.length === 0) return emptyResult(online);
  if (hits.every((hit) => hit.approximate)) return { ...emptyResult(online), best: hits[0], others: hits.slice(1), approximate: true };
  const ranked = rankHits(
    text,
    hits.filter((hit) => !hit.approximate),
  );
  const [top, ...rest] = ranked;
  const parts = commaParts(text);
  const confident = top.first && (parts.length < 2 || top.country);
  const offlineCount = hits.filter((hit) => !hit.online).length;
  const saveable = top.hit.online || top.hit.exact || (confident && offlineCount === 1);
  return {
    ...emptyResult(online),
    best: top.hit,
    others: rest.map((entry) => entry.hit),
    confident,
    review: !saveable,
    saveable,
  };
}

export type AutomaticOutcome = { ok: true; result: AutomaticResult } | ({ ok: false } & SearchFailure);

export async function automaticSearch(text: string, options: SearchOptions = {}): Promise<AutomaticOutcome> {
  const found = await searchLocations(text, options);
  if (!found.ok) return found;
  return { ok: true, result: automaticResult(text, found.hits, found.online) };
}

// The place with the match's coordinates and, when it has one, its country.
export function placeAtHit(place: PlaceRecord, hit: LocationHit): PlaceRecord {
  return {
    ...place,
    latitude: roundCoordinate(hit.latitude),
    longitude: roundCoordinate(hit.longitude),
    country_code: hit.country_code ?? place.country_code,
  };
}

// --- Locating every unmapped place ----------------------------------------------------------

export interface LocateTally {
  located: number;
  noMatch: number;
  approximate: number;
  review: number;
  // Why the run ended early: the failure's text, or "" for the user's Stop.
  stopped: string | null;
}

export interface LocateSteps {
  search: (place: PlaceRecord) => Promise<AutomaticOutcome>;
  // The failure's text, or null once saved.
  save: (place: PlaceRecord, result: AutomaticResult) => Promise<string | null>;
  mark: (placeId: number, tried: boolean) => void;
  keep: (placeId: number, result: AutomaticResult) => void;
  refresh: () => void;
  wait: (ms: number) => Promise<void>;
  progress: (done: number, total: number) => void;
  stopRequested: () => boolean;
  online: boolean;
}

const REFRESH_EVERY = 10;
const ONLINE_PAUSE_MS = 1000;

export async function locatePlaces(places: readonly PlaceRecord[], steps: LocateSteps): Promise<LocateTally> {
  const tally: LocateTally = { located: 0, noMatch: 0, approximate: 0, review: 0, stopped: null };
  for (let at = 0; at < places.length; at += 1) {
    if (steps.stopRequested()) {
      tally.stopped = "";
      break;
    }
    if (at > 0 && steps.online) await steps.wait(ONLINE_PAUSE_MS);
    const place = places[at];
    steps.progress(at + 1, places.length);
    steps.mark(place.id, true);
    const outcome = await steps.search(place);
    if (!outcome.ok) {
      steps.mark(place.id, false);
      if (outcome.stops) {
        tally.stopped = outcome.error;
        break;
      }
      steps.keep(place.id, emptyResult(steps.online, outcome.error));
      continue;
    }
    const { result } = outcome;
    if (!result.best) {
      tally.noMatch += 1;
      steps.keep(place.id, result);
    } else if (!result.saveable) {
      if (result.approximate) tally.approximate += 1;
      else tally.review += 1;
      steps.keep(place.id, result);
    } else {
      const failure = await steps.save(placeAtHit(place, result.best), result);
      if (failure !== null) {
        steps.mark(place.id, false);
        steps.keep(place.id, emptyResult(steps.online, failure));
        continue;
      }
      tally.located += 1;
      steps.keep(place.id, { ...result, saved: true });
      if (tally.located % REFRESH_EVERY === 0) steps.refresh();
    }
  }
  return tally;
}

function count(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

// The closing line of a run, made of the sentences that apply.
export function locateSummary(tally: LocateTally, online: boolean, canSearchOnline: boolean): string {
  const sentences: string[] = [];
  sentences.push(`Located ${count(tally.located, "place", "places")} automatically.`);
  if (tally.noMatch > 0) sentences.push(`${tally.noMatch} had no match.`);
  if (tally.approximate === 1) sentences.push("1 has only an approximate area to review; it was not saved.");
  if (tally.approximate > 1) sentences.push(`${tally.approximate} have only an approximate area to review; they were not saved.`);
  if (tally.review === 1) sentences.push("1 has a possible match to review; it was not saved.");
  if (tally.review > 1) sentences.push(`${tally.review} have possible matches to review; they were not saved.`);
  if (tally.stopped !== null) sentences.push(tally.stopped === "" ? "Stopped before the end." : tally.stopped);
  if (tally.located > 0) sentences.push("Select a place to check or change its pin.");
  if ((tally.noMatch > 0 || tally.approximate > 0) && !online) {
    sentences.push("The built-in place index works offline and does not hold every small or historical place.");
    sentences.push(
      canSearchOnline
        ? "Select a place to search online for it, or switch on online place search."
        : "Select a place to set its pin on the map or enter its coordinates.",
    );
  }
  return sentences.join(" ");
}
