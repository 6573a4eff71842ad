// "Resolve All Place Names": the built-in gazetteer's proposal for every place, accepted row by
// row, with other candidates found through the location lookup, applied as one undoable edit.
import { useEffect, useState } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { LocationLookup } from "./LocationLookup";
import { coordinateText, roundCoordinate, type LocationHit } from "./placeModel";
import "./PlacesWorkspace.css";

export interface ResolvePlacesDialogProps {
  revision: number;
  onClose: () => void;
  onDone: (message: string) => void;
}

interface Geography {
  standardized_name?: string | null;
  latitude?: number | null;
  longitude?: number | null;
  country_code?: string | null;
  locality_verified: boolean;
}

export interface Resolution {
  id: number;
  original: string;
  standardized?: string | null;
  latitude?: number | null;
  longitude?: number | null;
  country_code?: string | null;
  verified: boolean;
  note: string;
  online?: boolean;
  current: Geography;
  version: string;
  replace_location?: boolean;
}

function coordinates(latitude?: number | null, longitude?: number | null): string | null {
  return typeof latitude === "number" && typeof longitude === "number" ? coordinateText(latitude, longitude) : null;
}

export function currentText(row: Resolution): string {
  const { current } = row;
  return [
    current.standardized_name || "Unresolved",
    current.country_code || "No country code",
    coordinates(current.latitude, current.longitude) ?? "No coordinates",
  ].join(" · ");
}

export function proposedText(row: Resolution): string {
  const name = row.standardized ? row.standardized : row.country_code ? `Country code only: ${row.country_code}` : "No proposal";
  const at = coordinates(row.latitude, row.longitude);
  return at ? `${name} · ${at}` : name;
}

export function canAccept(row: Resolution): boolean {
  return Boolean(row.standardized) || Boolean(row.country_code);
}

// Whether the proposal would change recorded coordinates or country code, both sides present.
export function changesLocation(row: Resolution): boolean {
  const { current } = row;
  const present = (a: unknown, b: unknown) => a !== null && a !== undefined && b !== null && b !== undefined;
  const coordinatesDiffer =
    present(row.latitude, current.latitude) && present(row.longitude, current.longitude) && (row.latitude !== current.latitude || row.longitude !== current.longitude);
  const countryDiffers = present(row.country_code, current.country_code) && row.country_code !== current.country_code;
  return coordinatesDiffer || countryDiffers;
}

// The row's proposal replaced by a hit of the lookup.
export function withCandidate(row: Resolution, hit: LocationHit): Resolution {
  return {
    ...row,
    standardized: hit.approximate ? row.standardized : hit.label,
    latitude: roundCoordinate(hit.latitude),
    longitude: roundCoordinate(hit.longitude),
    country_code: hit.country_code,
    verified: false,
    online: true,
    note: hit.approximate
      ? `Approximate location only (${hit.label}); the locality remains unverified`
      : "Candidate geography only; entered historical locality remains unverified",
  };
}

interface Choice {
  accepted: boolean;
  replace: boolean;
}

export function ResolvePlacesDialog({ revision, onClose, onDone }: ResolvePlacesDialogProps) {
  const preview = useCommandQuery<Resolution[]>("place_resolution_preview", {}, revision);
  const [rows, setRows] = useState<Resolution[] | null>(null);
  const [choices, setChoices] = useState<Map<number, Choice>>(new Map());
  const [finding, setFinding] = useState<number | null>(null);
  const action = useCommandAction();

  // New preview data clears every choice.
  useEffect(() => {
    setRows(preview.data);
    setChoices(new Map());
    setFinding(null);
  }, [preview.data]);

  const choose = (id: number, change: Partial<Choice>) =>
    setChoices((now) => new Map(now).set(id, { accepted: false, replace: false, ...now.get(id), ...change }));

  const accepted = (rows ?? []).filter((row) => choices.get(row.id)?.accepted && canAccept(row));
  const apply = () =>
    void action
      .run(() => invoke<number>("place_resolution_apply", { rows: accepted.map((row) => ({ ...row, replace_location: choices.get(row.id)?.replace === true })) }))
      .then((count) => {
        if (count === undefined) return;
        onDone(`Resolved ${count} place names. Historical labels preserved.`);
        onClose();
      });

  const footer = (
    <div className="dialog-actions">
      <button type="button" onClick={onClose}>
        Cancel
      </button>
      <button type="button" disabled={accepted.length === 0 || action.busy} onClick={apply}>
        Apply accepted proposals
      </button>
    </div>
  );

  return (
    <DialogFrame title="Resolve All Place Names" onClose={onClose} size="wide" footer={footer}>
      <Notice error={preview.error ?? action.error} />
      <p className="hint">Unchecked rows are rejected. All accepted rows are applied as one undoable operation.</p>
      {!rows && !preview.error && <p className="hint">Preparing local proposals…</p>}
      {rows && rows.length === 0 && <p className="hint">No places to resolve.</p>}
      {rows && rows.length > 0 && (
        <table className="resolve-places-table">
          <thead>
            <tr>
              <th>Accept</th>
              <th>Entered label</th>
              <th>Current geography</th>
              <th>Proposed geography</th>
              <th>Authority coverage</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => {
              const choice = choices.get(row.id);
              return (
                <tr key={row.id}>
                  <td>
                    <input
                      type="checkbox"
                      aria-label={`Accept ${row.original}`}
                      disabled={!canAccept(row)}
                      checked={choice?.accepted === true && canAccept(row)}
                      onChange={(event) => choose(row.id, { accepted: event.target.checked })}
                    />
                  </td>
                  <td>
                    {row.original}
                    <div>
                      <button type="button" onClick={() => setFinding(finding === row.id ? null : row.id)}>
                        Find other candidates
                      </button>
                    </div>
                    {finding === row.id && (
                      <LocationLookup
                        initialText={row.original}
                        hint="Choose a candidate, then check Accept to include this row."
                        onPick={(hit) => {
                          setRows((now) => now && now.map((entry) => (entry.id === row.id ? withCandidate(entry, hit) : entry)));
                          choose(row.id, { accepted: false });
                          setFinding(null);
                        }}
                      />
                    )}
                  </td>
                  <td>{currentText(row)}</td>
                  <td>
                    {proposedText(row)}
                    {changesLocation(row) && (
                      <label className="resolve-replace">
                        <input type="checkbox" checked={choice?.replace === true} onChange={(event) => choose(row.id, { replace: event.target.checked })} />
                        Replace the recorded coordinates and country code. Unchecked, they are kept.
                      </label>
                    )}
                  </td>
                  <td>{row.note}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </DialogFrame>
  );
}
