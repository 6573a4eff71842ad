// The place entry field: suggestions from the tree and the gazetteer while typing, and the
// back end's check of the text when the field is left.
import { useEffect, useRef, type KeyboardEvent } from "react";
import { invoke } from "../backend/bridge";
import { EntryFeedback } from "../controls/EntryFeedback";
import { getPreference } from "../prefs/settingsStore";
import { useEntryState, type EntryFieldProps } from "./DateField";
import { optionId, SuggestionList, useSuggestions } from "./suggestions";

export const PLACE_PLACEHOLDER = "Locality, Region, Country — e.g. Copenhagen, Denmark";
// Leaving the field waits this long, so that a click on a suggestion wins over the check.
export const PLACE_BLUR_MS = 150;

interface PlaceCheck {
  normalized?: string | null;
  country_code?: string | null;
  error?: string | null;
}

export interface PlaceSuggestion {
  name: string;
  source: string;
  id?: number | null;
  country_code?: string | null;
}

export function countryHint(normalized: string, code: string | null | undefined): string | null {
  if (!code) return null;
  const parts = normalized.split(",").filter((part) => part.trim() !== "");
  return parts.length > 1 ? `Country recognised (${code}); town and region not verified` : `Country recognised (${code})`;
}

function fetchPlaces(text: string): Promise<PlaceSuggestion[]> | null {
  const query = text.trim();
  if (query.length < 2 || !getPreference("general.fastfields.place")) return null;
  return invoke<PlaceSuggestion[]>("place_suggestions", { query }).then((found) => {
    const all = found ?? [];
    return getPreference("general.checkPlaceNames") ? all : all.filter((place) => place.source === "tree");
  });
}

function SuggestionText({ place }: { place: PlaceSuggestion }) {
  const origin = place.source === "tree" ? "Already in this tree" : "Country gazetteer";
  return (
    <>
      <strong>{place.name}</strong>
      <small>{place.country_code ? `${origin} · ${place.country_code}` : origin}</small>
    </>
  );
}

export function PlaceField({
  label,
  hint,
  value,
  onChange,
  onCommit,
  onCancel,
  placeholder,
  required,
  autoFocus,
  disabled,
  id,
  quiet,
}: EntryFieldProps & { quiet?: boolean }) {
  const { sequence, take, feedback, setFeedback } = useEntryState(value, onChange);
  const suggestions = useSuggestions(fetchPlaces);
  const leaving = useRef<ReturnType<typeof setTimeout> | null>(null);
  const stopLeaving = () => {
    if (leaving.current !== null) clearTimeout(leaving.current);
    leaving.current = null;
  };
  useEffect(() => stopLeaving, []);

  const check = (text: string) => {
    stopLeaving();
    const trimmed = text.trim();
    const request = sequence.begin();
    if (trimmed === "") {
      setFeedback({});
      if (text !== "") take("");
      onCommit?.("");
      return;
    }
    if (!getPreference("general.checkPlaceNames")) {
      setFeedback({});
      onCommit?.(trimmed);
      return;
    }
    invoke<PlaceCheck>("place_check", { text: trimmed }).then(
      (reply) => {
        if (sequence.superseded(request)) return;
        if (reply?.error) {
          setFeedback({ error: reply.error });
          return;
        }
        const normalized = reply?.normalized || trimmed;
        const code = reply?.country_code ?? null;
        if (sequence.showing(text)) {
          if (normalized !== text) take(normalized);
          setFeedback({
            hint: quiet ? null : countryHint(normalized, code),
            unrecognized: !code && getPreference("warnings.unrecognizedPlace"),
          });
        }
        onCommit?.(normalized);
      },
      () => {
        if (sequence.superseded(request)) return;
        setFeedback({});
        onCommit?.(trimmed);
      },
    );
  };

  const pick = (place: PlaceSuggestion) => {
    stopLeaving();
    sequence.begin();
    suggestions.close();
    take(place.name);
    const pickedHint = place.source === "tree" ? "Already in this tree" : countryHint(place.name, place.country_code);
    setFeedback({ hint: quiet ? null : pickedHint });
    onCommit?.(place.name);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (suggestions.onKey(event, pick)) return;
    if (event.key === "Enter" && onCommit) {
      event.preventDefault();
      suggestions.close();
      check(event.currentTarget.value);
    } else if (event.key === "Escape" && (onCancel || suggestions.open)) {
      event.preventDefault();
      event.stopPropagation();
      stopLeaving();
      sequence.begin();
      suggestions.close();
      setFeedback({});
      onCancel?.();
    }
  };

  return (
    <div className="entry-field place-field">
      <input
        id={id}
        type="text"
        role="combobox"
        aria-label={label}
        aria-autocomplete="list"
        aria-expanded={suggestions.open}
        aria-controls={suggestions.open ? suggestions.listId : undefined}
        aria-activedescendant={suggestions.active >= 0 ? optionId(suggestions.listId, suggestions.active) : undefined}
        aria-invalid={feedback.error ? true : undefined}
        title={hint}
        value={value}
        placeholder={placeholder ?? PLACE_PLACEHOLDER}
        required={required}
        autoFocus={autoFocus}
        disabled={disabled}
        // Back before the wait ended: the field was not left after all.
        onFocus={stopLeaving}
        onChange={(event) => {
          const text = event.currentTarget.value;
          sequence.begin();
          take(text);
          suggestions.schedule(text);
        }}
        onBlur={(event) => {
          const text = event.currentTarget.value;
          stopLeaving();
          leaving.current = setTimeout(() => {
            leaving.current = null;
            suggestions.close();
            check(text);
          }, PLACE_BLUR_MS);
        }}
        onKeyDown={onKeyDown}
      />
      <SuggestionList state={suggestions} label="Place suggestions" render={(place) => <SuggestionText place={place} />} onPick={pick} />
      <EntryFeedback state={feedback} />
    </div>
  );
}
