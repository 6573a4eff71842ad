// The "Find coordinates" field: a location search started by Enter or its button, the hits as
// buttons to use, and the switch for online place search with what it means for privacy.
import { useEffect, useRef, useState } from "react";
import { Field } from "../controls/Field";
import { searchDeadline, searchLocations, placeSearchEndpoint, type SearchOutcome } from "./locationSearch";
import { coordinateText, type LocationHit } from "./placeModel";
import { updatePlaceOnlineServices, usePlaceOnlineServices } from "./placeOnlineServices";

export const DEFAULT_LOOKUP_HINT = "Choose a match, then save the place to keep its coordinates.";

export function hitText(hit: LocationHit): string {
  return `${hit.approximate ? "Approximate: " : ""}${hit.label} · ${coordinateText(hit.latitude, hit.longitude)}`;
}

// Runs one search at a time: a new one, or the view going, cancels the one before.
export function useLocationSearch() {
  const current = useRef<(() => void) | null>(null);
  useEffect(() => () => current.current?.(), []);
  return async (text: string, force: boolean, onOffline?: (hits: LocationHit[]) => void): Promise<SearchOutcome | null> => {
    current.current?.();
    const deadline = searchDeadline();
    current.current = deadline.cancel;
    const outcome = await searchLocations(text, { force, signal: deadline.signal, onOffline });
    const mine = current.current === deadline.cancel;
    deadline.cancel();
    if (!mine) return null;
    current.current = null;
    return outcome;
  };
}

export function OnlineSearchSwitch() {
  const { onlineSearch } = usePlaceOnlineServices();
  if (placeSearchEndpoint() === "") return null;
  return (
    <label className="place-online-switch">
      <input type="checkbox" checked={onlineSearch} onChange={(event) => updatePlaceOnlineServices({ onlineSearch: event.target.checked })} />
      Search online for places
      {onlineSearch && (
        <small className="hint">
          {" "}
          Looked-up names are sent to the online place-search service; its results come from OpenStreetMap contributors.
        </small>
      )}
    </label>
  );
}

export function OfflineAttribution() {
  return <small className="hint place-attribution">Built-in place index: GeoNames, CC BY 4.0; Natural Earth, public domain.</small>;
}

interface Found {
  hits: LocationHit[];
  online: boolean;
}

export function LocationLookup({
  initialText,
  hint = DEFAULT_LOOKUP_HINT,
  onPick,
}: {
  initialText: string;
  hint?: string;
  onPick: (hit: LocationHit) => void;
}) {
  const [text, setText] = useState(initialText);
  const [searching, setSearching] = useState(false);
  const [found, setFound] = useState<Found | null>(null);
  const [error, setError] = useState<string | null>(null);
  const { onlineSearch } = usePlaceOnlineServices();
  const search = useLocationSearch();
  const canOnline = placeSearchEndpoint() !== "";

  // The built-in index answers within a frame: the busy label waits for the next frame, so that
  // the window, whose every paint redraws the map beside it, paints once for a quick answer.
  const busy = useRef(false);
  const run = async (force: boolean) => {
    if (busy.current) return;
    busy.current = true;
    setError(null);
    const label = requestAnimationFrame(() => setSearching(true));
    const outcome = await search(text, force, (hits) => setFound({ hits, online: false }));
    cancelAnimationFrame(label);
    busy.current = false;
    if (!outcome) return;
    setSearching(false);
    if (outcome.ok) setFound({ hits: outcome.hits, online: outcome.online });
    else {
      setFound(null);
      setError(outcome.error);
    }
  };

  const tooShort = text.trim().length < 2;
  const exactFound = found?.hits.some((hit) => !hit.approximate) ?? false;
  return (
    <div className="location-lookup">
      <Field label="Find coordinates" hint="Search a city, region or country using its historical or modern name.">
        <input
          value={text}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== "Enter") return;
            event.preventDefault();
            void run(false);
          }}
        />
      </Field>
      <button type="button" disabled={searching || tooShort} onClick={() => void run(false)}>
        {searching ? "Finding locations…" : "Find location"}
      </button>
      {error && (
        <p className="error" role="alert">
          {error}
        </p>
      )}
      {found && found.hits.length === 0 && (
        <p className="hint">{`No matching locations${found.online ? "" : " in the built-in locality index"}. Try a nearby town, add the country, or enter coordinates.`}</p>
      )}
      {found && found.hits.length > 0 && found.hits.every((hit) => hit.approximate) && (
        <p className="hint">This place is not in the built-in locality index. The nearest known area is offered below as an approximate, unverified location.</p>
      )}
      {found && found.hits.length > 0 && (
        <div className="location-hits">
          <p className="hint">{hint}</p>
          {found.hits.map((hit) => (
            <button type="button" key={`${hit.label}|${hit.latitude}|${hit.longitude}`} className="location-hit" onClick={() => onPick(hit)}>
              <span>{hitText(hit)}</span>
              <small>{hit.approximate ? "Area, not the place itself; unverified · Use as an approximate pin" : "Use these coordinates"}</small>
            </button>
          ))}
        </div>
      )}
      {found && canOnline && !onlineSearch && !exactFound && !searching && (
        <p className="hint">
          Not found offline.{" "}
          <button type="button" className="link-button" onClick={() => void run(true)}>
            Search online once
          </button>{" "}
          This sends the name to the online place-search service this once.
        </p>
      )}
      <OfflineAttribution />
      <OnlineSearchSwitch />
    </div>
  );
}
