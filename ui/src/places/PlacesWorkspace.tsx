// The Places workspace until its own views arrive: every place of the tree on the map, a pin
// selecting its place.
import { useCallback, useState } from "react";
import { useCommandQuery } from "../backend/bridge";
import { EmptyState } from "../controls/EmptyState";
import { Notice } from "../controls/Notice";
import { Pane } from "../controls/Pane";
import { hasPin, PlaceMap } from "./PlaceMap";
import "./PlacesWorkspace.css";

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

// What the shell hands the Places workspace.
export interface PlacesWorkspaceProps {
  initialPlaceId: number | null;
  revision: number;
  onChanged: () => void;
  openPerson: (personId: number) => void;
}

// One empty list while loading, so the map does not take each render for new places.
const NO_PLACES: PlaceRecord[] = [];

function coordinates(place: PlaceRecord): string {
  return hasPin(place) ? `${place.latitude!.toFixed(5)}, ${place.longitude!.toFixed(5)}` : "No coordinates";
}

export function PlacesWorkspace({ initialPlaceId, revision }: PlacesWorkspaceProps) {
  const { data, error } = useCommandQuery<PlaceRecord[]>("list_places", {}, revision);
  const [selectedId, setSelectedId] = useState<number | null>(initialPlaceId);
  const onSelect = useCallback((id: number) => setSelectedId(id), []);
  const places = data ?? NO_PLACES;
  const selected = places.find((place) => place.id === selectedId) ?? null;
  const mapped = places.filter(hasPin).length;

  return (
    <div className="places-placeholder">
      <Pane title="Places" tools={data && <span className="muted">{`${places.length} places, ${mapped} on the map`}</span>}>
        <Notice error={error} />
        <PlaceMap places={places} selectedId={selected?.id ?? null} onSelect={onSelect} fill />
        {selected ? (
          <section className="places-placeholder-selected" aria-label="Selected place">
            <h3>{selected.display_name ?? selected.name}</h3>
            {selected.display_name && selected.display_name !== selected.name && <p>{selected.name}</p>}
            <p>{coordinates(selected)}</p>
          </section>
        ) : (
          data && places.length === 0 && <EmptyState title="No places yet" text="Places appear here as you add them to facts." />
        )}
      </Pane>
    </div>
  );
}
