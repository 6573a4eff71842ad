// The selected place: its map with the pin, where it is used, its authority fields, the form
// that edits it, finding its coordinates, and merging a duplicate into it. A jurisdiction
// without a record of its own shows only its map and the usage of the places within.
import { memo, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { EmptyState } from "../controls/EmptyState";
import { Field } from "../controls/Field";
import { Notice } from "../controls/Notice";
import { Pane } from "../controls/Pane";
import { useModernLook } from "../controls/look";
import { useLinksAndTasks } from "../records/PersonAttachmentsPane";
import { RecordTasksPanel } from "../records/RecordTasksPanel";
import { WebLinksPanel } from "../records/WebLinksPanel";
import { automaticResult, automaticSearch, emptyResult, placeAtHit, type AutomaticResult } from "./autoLocate";
import { hitText, LocationLookup, useLocationSearch } from "./LocationLookup";
import { placeSearchEndpoint, searchDeadline } from "./locationSearch";
import { hasPin, PlaceMap } from "./PlaceMap";
import { placesWithin, placeParts, readCoordinates, roundCoordinate, splitList, VIRTUAL_PLACE_ID, type LocationHit, type PlaceRecord } from "./placeModel";
import { usePlaceOnlineServices } from "./placeOnlineServices";
import { PlaceUsage } from "./PlaceUsage";

export interface PlaceLookups {
  tried: (id: number) => boolean;
  mark: (id: number, tried: boolean) => void;
  result: (id: number) => AutomaticResult | undefined;
  keep: (id: number, result: AutomaticResult) => void;
  saved: (place: PlaceRecord, confident: boolean) => void;
}

export interface PlacePanelProps {
  place: PlaceRecord | null;
  places: readonly PlaceRecord[];
  revision: number;
  lookups: PlaceLookups;
  onSelect: (id: number) => void;
  onChanged: () => void;
  openPerson: (id: number) => void;
}

interface FormValues {
  name: string;
  display: string;
  country: string;
  hierarchy: string;
  alternates: string;
  latitude: string;
  longitude: string;
}

function formOf(place: PlaceRecord): FormValues {
  return {
    name: place.name,
    display: place.display_name ?? "",
    country: place.country_code ?? "",
    hierarchy: place.hierarchy.join(", "),
    alternates: place.alternate_names.join("\n"),
    latitude: place.latitude === null ? "" : String(place.latitude),
    longitude: place.longitude === null ? "" : String(place.longitude),
  };
}

function sameForm(a: FormValues, b: FormValues): boolean {
  return (Object.keys(a) as (keyof FormValues)[]).every((key) => a[key] === b[key]);
}

const optional = (text: string) => (text.trim() === "" ? null : text.trim());

// What the details of the selected place tell the map, and the map tells them back.
interface MapLink {
  showPin: (latitude: number | null, longitude: number | null) => void;
  placing: boolean;
  setPlacing: (placing: boolean | ((now: boolean) => boolean)) => void;
  onMapClick: { current: ((latitude: number, longitude: number) => void) | null };
}

// One map for the whole panel, so that choosing another place moves its pins rather than
// building a new map. A keystroke in the list's find field leaves every prop as it was, so the
// panel and its map are not drawn again for it.
export const PlacePanel = memo(function PlacePanel({ place, places, revision, lookups, onSelect, onChanged, openPerson }: PlacePanelProps) {
  const [pin, setPin] = useState<{ id: number; latitude: number | null; longitude: number | null } | null>(null);
  const [placing, setPlacing] = useState(false);
  const onMapClick = useRef<((latitude: number, longitude: number) => void) | null>(null);
  // The map rebuilds its pins when its callback changes, so it gets one for the panel's life.
  const locate = useCallback((latitude: number, longitude: number) => onMapClick.current?.(latitude, longitude), []);
  const virtual = place?.id === VIRTUAL_PLACE_ID;
  const within = useMemo(() => (place ? placesWithin(places, placeParts(place)) : []), [places, place]);
  const mapPlaces = useMemo(() => {
    const shown = virtual ? within : places;
    if (!place || virtual || !pin || pin.id !== place.id) return shown;
    return shown.map((entry) => (entry.id === place.id ? { ...entry, latitude: pin.latitude, longitude: pin.longitude } : entry));
  }, [virtual, within, places, place, pin]);
  const link = useMemo<MapLink>(
    () => ({ showPin: (latitude, longitude) => place && setPin({ id: place.id, latitude, longitude }), placing, setPlacing, onMapClick }),
    [place, placing],
  );
  const mapped = places.filter(hasPin).length;
  const realId = place && !virtual ? place.id : null;
  return (
    <div className="place-panel">
      <Pane title="Map" tools={`${places.length} places, ${mapped} on the map`} className="places-map-pane">
        <PlaceMap
          places={mapPlaces}
          selectedId={realId}
          onSelect={onSelect}
          placing={placing && realId !== null}
          onLocate={realId === null ? undefined : locate}
          fill
        />
        {places.length === 0 && <EmptyState title="No places yet" text="Places appear here as you add them to facts." />}
      </Pane>
      {place && <SelectedPlace key={place.id} {...{ place, places, within, revision, lookups, onSelect, onChanged, openPerson, link }} />}
    </div>
  );
});

function SelectedPlace({
  place,
  places,
  within,
  revision,
  lookups,
  onChanged,
  openPerson,
  link,
}: PlacePanelProps & { place: PlaceRecord; within: readonly PlaceRecord[]; link: MapLink }) {
  const virtual = place.id === VIRTUAL_PLACE_ID;
  const [form, setForm] = useState<FormValues>(() => formOf(place));
  const record = useMemo(() => formOf(place), [place]);
  const { placing, setPlacing } = link;
  const [message, setMessage] = useState<string | null>(null);
  const [formError, setFormError] = useState<string | null>(null);
  const action = useCommandAction(onChanged);
  const modern = useModernLook();
  const changed = !sameForm(form, record);
  const formRef = useRef({ form, changed, record });
  formRef.current = { form, changed, record };

  // A reloaded record becomes the form's content unless the user is editing it.
  useEffect(() => {
    if (!formRef.current.changed) setForm(record);
  }, [record]);

  // The selected pin follows the coordinates as they are typed.
  const typed = readCoordinates(form.latitude, form.longitude);
  const typedLatitude = typed.ok ? typed.latitude : place.latitude;
  const typedLongitude = typed.ok ? typed.longitude : place.longitude;
  const { showPin, onMapClick } = link;
  useEffect(() => {
    if (!virtual) showPin(typedLatitude, typedLongitude);
  }, [virtual, typedLatitude, typedLongitude]);
  useEffect(() => () => setPlacing(false), []);

  const setCoordinates = (latitude: number, longitude: number, country?: string | null) =>
    setForm((now) => ({
      ...now,
      latitude: String(roundCoordinate(latitude)),
      longitude: String(roundCoordinate(longitude)),
      country: country ?? now.country,
    }));

  onMapClick.current = (latitude, longitude) => {
    setCoordinates(latitude, longitude);
    setMessage("Coordinates updated. Save place to keep them; this does not verify the entered label.");
  };

  const applyHit = (hit: LocationHit, extra = "") => {
    setCoordinates(hit.latitude, hit.longitude, hit.country_code);
    setMessage(
      hit.approximate
        ? `Using the approximate location ${hit.label}. It is not the place itself and stays unverified. Save place to keep this pin.`
        : `Using coordinates for ${hit.label}.${extra} Save place to keep this location.`,
    );
  };

  const save = () => {
    setFormError(null);
    const coordinates = readCoordinates(form.latitude, form.longitude);
    if (!coordinates.ok) return setFormError(coordinates.error);
    if (form.name.trim() === "") return setFormError("Enter the place's original or historical name.");
    const input: PlaceRecord = {
      id: place.id,
      name: form.name.trim(),
      display_name: optional(form.display),
      country_code: optional(form.country),
      hierarchy: splitList(form.hierarchy, ","),
      alternate_names: splitList(form.alternates, /\r?\n/),
      latitude: coordinates.latitude,
      longitude: coordinates.longitude,
    };
    void action.run(() => invoke("save_place", { input })).then(() => setPlacing(false));
  };

  const { run } = action;
  const merge = useCallback((duplicate: number) => run(() => invoke("merge_places", { keep: place.id, duplicate })), [run, place.id]);

  const field = (key: keyof FormValues) => ({
    value: form[key],
    onChange: (event: { target: { value: string } }) => setForm((now) => ({ ...now, [key]: event.target.value })),
  });

  return (
    <section className="place-details" aria-label="Place details">
        <h3>{place.display_name ?? place.name}</h3>
        <Notice error={action.error} onDismiss={action.clearError} />
        {virtual ? (
          <>
            <p className="place-jurisdiction-count">{`Jurisdiction · ${within.length} place ${within.length === 1 ? "record" : "records"} within`}</p>
            <p className="hint">Select a place record within this jurisdiction to edit its label or coordinates.</p>
          </>
        ) : (
          <>
            <PlaceAuthority id={place.id} revision={revision} modern={modern} />
            <AutomaticLocation place={place} lookups={lookups} formRef={formRef} onFill={applyHit} onSaved={onChanged} run={action.run} />
            {message && <Notice>{message}</Notice>}
            <form
              className="place-form"
              onSubmit={(event) => {
                event.preventDefault();
                save();
              }}
            >
              <Field label="Original / historical place name">
                <input required {...field("name")} />
              </Field>
              <Field label="Short display name">
                <input {...field("display")} />
              </Field>
              <Field label="Country code">
                <input {...field("country")} maxLength={2} />
              </Field>
              <Field label="Hierarchy" hint="Most specific to least specific, separated by commas.">
                <input {...field("hierarchy")} />
              </Field>
              <Field label="Alternate names" hint="One historical or alternate name per line.">
                <textarea rows={3} {...field("alternates")} />
              </Field>
              <div className="place-coordinates">
                <Field label="Latitude" hint="-90 to 90">
                  <input inputMode="decimal" {...field("latitude")} />
                </Field>
                <Field label="Longitude" hint="-180 to 180">
                  <input inputMode="decimal" {...field("longitude")} />
                </Field>
              </div>
              {formError && (
                <p className="error" role="alert">
                  {formError}
                </p>
              )}
              <div className="place-form-actions">
                <button type="button" aria-pressed={placing} onClick={() => setPlacing((now) => !now)}>
                  {placing ? "Stop placing the pin" : "Set pin on map"}
                </button>
                <button type="submit" disabled={action.busy}>
                  Save place
                </button>
                {changed && <span className="unsaved-mark">unsaved changes</span>}
              </div>
            </form>
            <LocationLookup initialText={place.name} onPick={(hit) => applyHit(hit, " Historical name preserved.")} />
            <MergeDuplicate places={places} placeId={place.id} busy={action.busy} onMerge={merge} />
          </>
        )}
        <PlaceUsage place={place} within={within} revision={revision} modern={modern} openPerson={openPerson} />
        {!virtual && <PlaceLinks id={place.id} revision={revision} />}
    </section>
  );
}

// Its own component, so that the list of every other place is drawn again only when it changes.
const MergeDuplicate = memo(function MergeDuplicate({
  places,
  placeId,
  busy,
  onMerge,
}: {
  places: readonly PlaceRecord[];
  placeId: number;
  busy: boolean;
  onMerge: (duplicate: number) => Promise<unknown>;
}) {
  const [duplicate, setDuplicate] = useState("");
  return (
    <section className="place-merge" aria-label="Merge a duplicate">
      <h4>Merge a duplicate</h4>
      <select value={duplicate} onChange={(event) => setDuplicate(event.target.value)} aria-label="Duplicate place">
        <option value="">Choose another place…</option>
        {places
          .filter((other) => other.id !== placeId)
          .map((other) => (
            <option key={other.id} value={other.id}>
              {other.name}
            </option>
          ))}
      </select>
      <button type="button" disabled={duplicate === "" || busy} onClick={() => void onMerge(Number(duplicate)).then(() => setDuplicate(""))}>
        Merge selected duplicate
      </button>
      <p className="hint">
        All facts of the duplicate will use this place, and its names are kept as alternate names. Missing coordinates and country are copied from the
        duplicate; existing ones stay. Undo restores both records.
      </p>
    </section>
  );
});

function PlaceAuthority({ id, revision, modern }: { id: number; revision: number; modern: boolean }) {
  const { data, error } = useCommandQuery<{ standardized_name: string; locality_verified: boolean }>("place_authority", { id }, revision);
  if (error) return <Notice error={error} />;
  if (!data) return null;
  const name = data.standardized_name || "No standardized geography recorded";
  const verified = modern
    ? data.locality_verified
      ? "Modern locality matched in the bundled gazetteer; the historical label is kept."
      : "Unverified. A recognized country does not verify the locality."
    : data.locality_verified
      ? "Modern locality matched in bundled gazetteer; historical label retained."
      : "Entered locality is unverified. A recognized country does not verify it.";
  return (
    <div className="place-authority">
      <p>{modern || !data.standardized_name ? name : `Standardized geography: ${name}`}</p>
      <p className="hint">{verified}</p>
    </div>
  );
}

function PlaceLinks({ id, revision }: { id: number; revision: number }) {
  const target = useMemo(() => ({ kind: "place", id }), [id]);
  const { links, tasks, changed } = useLinksAndTasks(target, revision, true, true);
  return (
    <section className="place-links" aria-label="Web links and tasks">
      <h4>Web links and tasks</h4>
      <WebLinksPanel target={target} links={links.data ?? []} onChanged={changed} />
      <RecordTasksPanel target={target} tasks={tasks.data ?? []} onChanged={changed} />
    </section>
  );
}

interface FormState {
  form: FormValues;
  changed: boolean;
  record: FormValues;
}

// Looks a place without coordinates up once while the workspace is open, saving a match that
// may be saved, and offers the rest for review.
function AutomaticLocation({
  place,
  lookups,
  formRef,
  onFill,
  onSaved,
  run,
}: {
  place: PlaceRecord;
  lookups: PlaceLookups;
  formRef: { current: FormState };
  onFill: (hit: LocationHit, extra?: string) => void;
  onSaved: () => void;
  run: <R>(task: () => Promise<R>) => Promise<R | undefined>;
}) {
  const [finding, setFinding] = useState(false);
  const [result, setResult] = useState<AutomaticResult | undefined>(() => lookups.result(place.id));
  const [found, setFound] = useState<string | null>(null);
  const { onlineSearch } = usePlaceOnlineServices();
  const searchOnce = useLocationSearch();
  const [onceError, setOnceError] = useState<string | null>(null);

  useEffect(() => {
    if (hasPin(place) || lookups.tried(place.id)) return;
    lookups.mark(place.id, true);
    const deadline = searchDeadline();
    let done = false;
    setFinding(true);
    void automaticSearch(place.name, { signal: deadline.signal }).then(async (outcome) => {
      if (deadline.signal.aborted && !done) return;
      done = true;
      deadline.cancel();
      setFinding(false);
      const now = formRef.current;
      if (!outcome.ok) {
        const failed = emptyResult(false, outcome.error);
        lookups.keep(place.id, failed);
        return setResult(failed);
      }
      const found = outcome.result;
      if (now.form.name !== now.record.name) return;
      if (!found.best || !found.saveable) {
        lookups.keep(place.id, found);
        return setResult(found);
      }
      if (now.changed) {
        lookups.keep(place.id, found);
        setResult(found);
        if (now.form.latitude.trim() === "" && now.form.longitude.trim() === "") {
          onFill(found.best);
          setFound(`Found ${found.best.label}. Save place to keep this location.`);
        }
        return;
      }
      const saved = await run(() => invoke("save_place", { input: placeAtHit(place, found.best!) }));
      if (saved === undefined) return;
      const kept = { ...found, saved: true };
      lookups.keep(place.id, kept);
      lookups.saved(placeAtHit(place, found.best), found.confident);
      setResult(kept);
      onSaved();
    });
    return () => {
      if (done) return;
      done = true;
      deadline.cancel();
      lookups.mark(place.id, false);
    };
    // Once for the place the panel opened on.
  }, [place.id]);

  const searchOnline = async () => {
    setOnceError(null);
    const outcome = await searchOnce(place.name, true);
    if (!outcome) return;
    if (!outcome.ok) return setOnceError(outcome.error);
    const reviewed = { ...automaticResult(place.name, outcome.hits, outcome.online), saveable: false, review: true };
    lookups.keep(place.id, reviewed);
    setResult(reviewed);
  };

  return (
    <div className="place-auto-location" aria-label="Automatic location">
      {finding && <p className="hint">Finding this place on the map…</p>}
      {found && <Notice>{found}</Notice>}
      {result && <ResultText result={result} onUse={onFill} />}
      {!hasPin(place) && placeSearchEndpoint() !== "" && !onlineSearch && (
        <div className="place-online-once">
          <button type="button" onClick={() => void searchOnline()}>
            Search online for this place
          </button>
          <small className="hint">This sends the place's name to the online place-search service this once.</small>
          {onceError && (
            <p className="error" role="alert">
              {onceError}
            </p>
          )}
        </div>
      )}
    </div>
  );
}

function ResultText({ result, onUse }: { result: AutomaticResult; onUse: (hit: LocationHit) => void }) {
  const { best } = result;
  let text: string;
  let use: string | null = null;
  if (result.error !== null) text = `Could not locate this place automatically: ${result.error}`;
  else if (!best)
    text = `No automatic match for this name${
      result.online
        ? ", offline or online. Search with a nearby town or set the pin on the map."
        : " in the built-in place index, which works offline and does not hold every small or historical place."
    }`;
  else if (result.approximate) {
    text = `Approximate location only, not saved: ${best.label}. The place itself was not found; this is the nearest known area and is unverified.`;
    use = "Use as an approximate pin";
  } else if (result.saved)
    text = `${result.confident ? "Located automatically" : "Best guess — check the pin"}: ${best.label}. Wrong? Choose another match, search below, or drag the pin, then save the place.`;
  else {
    text = `Possible match, not saved: ${best.label}. It may be a different place with the same name.`;
    use = "Use this location";
  }
  return (
    <div className="place-result">
      <p>{text}</p>
      {best && use && (
        <button type="button" onClick={() => onUse(best)}>
          {use}
        </button>
      )}
      {result.others.length > 0 && (
        <details>
          <summary>{`Other matches (${result.others.length})`}</summary>
          {result.others.map((other) => (
            <div key={hitText(other)} className="place-other-match">
              <span>{hitText(other)}</span>
              <button type="button" onClick={() => onUse(other)}>
                Use this instead
              </button>
            </div>
          ))}
        </details>
      )}
    </div>
  );
}
