// The Places workspace: the tree's places as a list or a hierarchy of jurisdictions, adding a
// place, locating the places without coordinates, the merge history, deleting an unused place,
// and the panel of the selected place.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { failureText, invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { Pane } from "../controls/Pane";
import { VirtualList } from "../controls/VirtualList";
import { useModernLook } from "../controls/look";
import { automaticSearch, locatePlaces, locateSummary, type AutomaticResult } from "./autoLocate";
import { onlineSearchOn, placeSearchEndpoint } from "./locationSearch";
import { PlacePanel, type PlaceLookups } from "./PlacePanel";
import { hasPin } from "./PlaceMap";
import { buildHierarchy, byName, filterPlaces, jurisdictionPlace, placeParts, prepareFindTexts, rowStatus, type AutoSaved, type HierarchyNode, type PlaceRecord } from "./placeModel";
import "./PlacesWorkspace.css";

export type { PlaceRecord } from "./placeModel";

// What the shell hands the Places workspace.
export interface PlacesWorkspaceProps {
  initialPlaceId: number | null;
  revision: number;
  onChanged: () => void;
  openPerson: (personId: number) => void;
}

interface Merge {
  seq: number;
  label: string;
  blocked: string | null;
}

const PLACE_LIMIT = 10000;
const ROW_HEIGHT = 44;
// One empty list while loading, so the map does not take each render for new places.
const NO_PLACES: PlaceRecord[] = [];

type Row = { kind: "node"; node: HierarchyNode; depth: number } | { kind: "place"; place: PlaceRecord; depth: number };

function hierarchyRows(nodes: readonly HierarchyNode[], collapsed: ReadonlySet<string>, depth = 0, rows: Row[] = []): Row[] {
  for (const node of nodes) {
    // A place with nothing within it is a leaf of its own.
    if (node.children.length === 0 && node.places.length === 1) {
      rows.push({ kind: "place", place: node.places[0], depth });
      continue;
    }
    rows.push({ kind: "node", node, depth });
    if (collapsed.has(nodeKey(node))) continue;
    for (const place of node.places) rows.push({ kind: "place", place, depth: depth + 1 });
    hierarchyRows(node.children, collapsed, depth + 1, rows);
  }
  return rows;
}

// The flat list's row of each place, made once a record, so that a keystroke in the find field
// allocates no row for each of ten thousand places.
const flatRows = new WeakMap<PlaceRecord, Row>();

function flatRow(place: PlaceRecord): Row {
  let row = flatRows.get(place);
  if (row === undefined) {
    row = { kind: "place", place, depth: 0 };
    flatRows.set(place, row);
  }
  return row;
}

function nodeKey(node: HierarchyNode): string {
  return node.jurisdiction.join("\u0000").toLowerCase();
}

function sameParts(a: readonly string[] | null, b: readonly string[]): boolean {
  return a !== null && a.length === b.length && a.every((part, index) => part.toLowerCase() === b[index].toLowerCase());
}

// The tried set and the results of automatic lookups, for as long as the workspace is open.
function useLookups(): PlaceLookups & { version: number; autoSaved: (id: number) => AutoSaved | undefined } {
  const tried = useRef(new Set<number>());
  const results = useRef(new Map<number, AutomaticResult>());
  const saved = useRef(new Map<number, AutoSaved>());
  const [version, setVersion] = useState(0);
  const bump = () => setVersion((now) => now + 1);
  return useMemo(
    () => ({
      version,
      tried: (id) => tried.current.has(id),
      mark: (id, on) => {
        if (on) tried.current.add(id);
        else tried.current.delete(id);
        bump();
      },
      result: (id) => results.current.get(id),
      keep: (id, result) => {
        results.current.set(id, result);
        bump();
      },
      saved: (place, confident) => {
        saved.current.set(place.id, { latitude: place.latitude!, longitude: place.longitude!, confident });
        bump();
      },
      autoSaved: (id) => saved.current.get(id),
    }),
    [version],
  );
}

export function PlacesWorkspace({ initialPlaceId, revision: treeRevision, onChanged, openPerson }: PlacesWorkspaceProps) {
  const modern = useModernLook();
  // While places are being located, each one saved changes the tree; the workspace reloads only
  // when the run says so.
  const [heldRevision, setHeldRevision] = useState<number | null>(null);
  const revision = heldRevision ?? treeRevision;
  const list = useCommandQuery<PlaceRecord[]>("list_places", { limit: PLACE_LIMIT }, revision);
  const merges = useCommandQuery<Merge[]>("place_merges", {}, revision);
  const [selectedId, setSelectedId] = useState<number | null>(initialPlaceId);
  const [jurisdiction, setJurisdiction] = useState<string[] | null>(null);
  const [find, setFind] = useState("");
  const [hierarchy, setHierarchy] = useState(false);
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(new Set());
  const [newName, setNewName] = useState("");
  const [status, setStatus] = useState<string | null>(null);
  const [deleting, setDeleting] = useState(false);
  const lookups = useLookups();
  const action = useCommandAction(onChanged);
  const places = list.data ?? NO_PLACES;

  const selected = useMemo(() => {
    if (jurisdiction) return jurisdictionPlace(places, jurisdiction);
    return places.find((place) => place.id === selectedId) ?? places[0] ?? null;
  }, [places, selectedId, jurisdiction]);
  const realId = selected && selected.id > 0 ? selected.id : null;
  const usage = useCommandQuery<unknown[]>("place_usage", { id: realId ?? -1 }, revision);

  // Sorted once a reply, so that a keystroke only filters.
  const sorted = useMemo(() => byName(places), [places]);
  const kept = useMemo(() => filterPlaces(sorted, find), [sorted, find]);
  useEffect(() => prepareFindTexts(sorted), [sorted]);
  const tree = useMemo(() => (hierarchy ? buildHierarchy(kept) : []), [hierarchy, kept]);
  const rows: Row[] = useMemo(
    () => (hierarchy ? hierarchyRows(tree, collapsed) : kept.map(flatRow)),
    [hierarchy, tree, collapsed, kept],
  );
  const selectedIndex = rows.findIndex((row) =>
    row.kind === "place" ? !jurisdiction && row.place.id === selected?.id : jurisdiction !== null && sameParts(jurisdiction, row.node.jurisdiction),
  );

  const choosePlace = useCallback((id: number) => {
    setJurisdiction(null);
    setSelectedId(id);
  }, []);

  const addPlace = () =>
    void action.run(() => invoke<number>("create_place", { name: newName.trim() })).then((id) => {
      if (id === undefined) return;
      choosePlace(id);
      setNewName("");
    });

  const locate = useLocateRun(lookups, list.refresh, setStatus, (running) => setHeldRevision(running ? treeRevision : null));
  const unmapped = useMemo(() => places.filter((place) => !hasPin(place) && !lookups.tried(place.id)), [places, lookups]);

  const usageEmpty = usage.data !== null && usage.error === null && !usage.loading && usage.data.length === 0;
  const canDelete = realId !== null && usageEmpty;

  const renderRow = (index: number) => {
    const row = rows[index];
    const indent = { paddingLeft: `${row.depth * 16 + 8}px` };
    if (row.kind === "node") {
      const key = nodeKey(row.node);
      const open = !collapsed.has(key);
      return (
        <div className="place-row place-node" style={indent}>
          {modern && (
            <button
              type="button"
              className="place-node-toggle"
              aria-label={open ? `Collapse ${row.node.label}` : `Expand ${row.node.label}`}
              aria-expanded={open}
              onClick={(event) => {
                event.stopPropagation();
                setCollapsed((now) => {
                  const next = new Set(now);
                  if (open) next.add(key);
                  else next.delete(key);
                  return next;
                });
              }}
            >
              {open ? "▾" : "▸"}
            </button>
          )}
          <span className="place-row-name">{row.node.label}</span>
        </div>
      );
    }
    const { place } = row;
    const label = hierarchy && modern ? (place.display_name ?? placeParts(place)[0] ?? place.name) : place.name;
    return (
      <div className="place-row" style={indent}>
        <span className="place-row-name">{label}</span>
        <small className="place-row-status">{rowStatus(place, lookups.result(place.id), lookups.autoSaved(place.id))}</small>
      </div>
    );
  };

  const activate = (index: number) => {
    const row = rows[index];
    if (row.kind === "place") choosePlace(row.place.id);
    else setJurisdiction(row.node.jurisdiction);
  };

  return (
    <div className="places-workspace">
      <Pane title="Places" tools={list.data && <span className="muted">{`${places.length} ${places.length === 1 ? "place" : "places"}`}</span>} className="places-list-pane">
        <Notice error={list.error ?? merges.error ?? usage.error ?? action.error} onDismiss={action.error ? action.clearError : undefined} />
        <input
          type="search"
          className="places-find"
          aria-label={modern ? "Find a place or other name" : "Find place"}
          placeholder={modern ? "Find a place or other name" : "Find place"}
          value={find}
          onChange={(event) => setFind(event.target.value)}
        />
        <div className="places-view-mode" role="radiogroup" aria-label="List view">
          {(
            [
              [false, "Flat list"],
              [true, "Hierarchy"],
            ] as const
          ).map(([value, label]) => (
            <label key={label}>
              <input type="radio" name="places-view-mode" checked={hierarchy === value} onChange={() => setHierarchy(value)} />
              {label}
            </label>
          ))}
        </div>
        <VirtualList
          count={rows.length}
          rowHeight={ROW_HEIGHT}
          ariaLabel="Places"
          selectedIndex={selectedIndex < 0 ? null : selectedIndex}
          onActivate={activate}
          renderRow={renderRow}
          className="places-list"
        />
        <form
          className="places-add"
          onSubmit={(event) => {
            event.preventDefault();
            if (newName.trim() !== "" && !action.busy) addPlace();
          }}
        >
          <input
            aria-label="New place"
            placeholder={modern ? "Town, County, Country" : "City, County, State, Country"}
            value={newName}
            onChange={(event) => setNewName(event.target.value)}
          />
          <button type="submit" disabled={action.busy || newName.trim() === ""}>
            Add place
          </button>
        </form>
        {locate.running ? (
          <div className="places-locating">
            <span role="status">{locate.progress}</span>
            <button type="button" onClick={locate.stop}>
              Stop
            </button>
          </div>
        ) : (
          unmapped.length > 0 && (
            <button type="button" onClick={() => locate.start(unmapped)}>
              {`Locate ${unmapped.length} unmapped ${unmapped.length === 1 ? "place" : "places"}`}
            </button>
          )
        )}
        {status && <Notice>{status}</Notice>}
        <button
          type="button"
          disabled={!canDelete}
          title={canDelete ? "Delete unused place" : "Place is in use; merge its facts before deleting"}
          onClick={() => setDeleting(true)}
        >
          Delete place
        </button>
        <MergeHistory merges={merges.data ?? []} run={action.run} />
      </Pane>
      <PlacePanel
        place={selected}
        places={places}
        revision={revision}
        lookups={lookups}
        onSelect={choosePlace}
        onChanged={onChanged}
        openPerson={openPerson}
      />
      {deleting && selected && (
        <DialogFrame title="Delete unused place" onClose={() => setDeleting(false)} size="narrow">
          <p>{`Delete ${selected.name}? Undo restores this record.`}</p>
          <div className="dialog-actions">
            <button type="button" onClick={() => setDeleting(false)}>
              Cancel
            </button>
            <button
              type="button"
              onClick={() => {
                setDeleting(false);
                void action.run(() => invoke("delete_place", { id: selected.id })).then(() => setSelectedId(null));
              }}
            >
              Delete place
            </button>
          </div>
        </DialogFrame>
      )}
    </div>
  );
}

function MergeHistory({ merges, run }: { merges: readonly Merge[]; run: <R>(task: () => Promise<R>) => Promise<R | undefined> }) {
  const [seq, setSeq] = useState("");
  if (merges.length === 0) return null;
  const chosen = merges.find((merge) => String(merge.seq) === seq) ?? null;
  return (
    <section className="places-merges" aria-label="Merge history">
      <select value={seq} onChange={(event) => setSeq(event.target.value)} aria-label="Merge">
        <option value="">Choose a merge…</option>
        {merges.map((merge) => (
          <option key={merge.seq} value={merge.seq}>
            {merge.blocked ? `${merge.label} (cannot unmerge now)` : merge.label}
          </option>
        ))}
      </select>
      <button type="button" disabled={!chosen || chosen.blocked !== null} onClick={() => void run(() => invoke("unmerge_places", { seq: chosen!.seq })).then(() => setSeq(""))}>
        Unmerge places
      </button>
      {chosen?.blocked && <p className="hint">{chosen.blocked}</p>}
      <p className="hint">Available while affected records are unchanged and merge history is retained. Later facts on the surviving place stay there.</p>
    </section>
  );
}

// The run that locates unmapped places one after another, with its progress and Stop.
function useLocateRun(lookups: PlaceLookups, refresh: () => void, setStatus: (text: string) => void, hold: (running: boolean) => void) {
  const [progress, setProgress] = useState<string | null>(null);
  const stopping = useRef(false);
  const latest = useRef({ lookups, refresh });
  latest.current = { lookups, refresh };
  // Leaving the workspace ends the run after the place it is at.
  useEffect(
    () => () => {
      stopping.current = true;
    },
    [],
  );

  const start = async (targets: readonly PlaceRecord[]) => {
    stopping.current = false;
    hold(true);
    const online = onlineSearchOn();
    setProgress(`Locating 1 of ${targets.length}…`);
    const tally = await locatePlaces(targets, {
      online,
      search: (place) => automaticSearch(place.name),
      save: async (place, result) => {
        try {
          await invoke("save_place", { input: place });
        } catch (failure) {
          return failureText(failure);
        }
        latest.current.lookups.saved(place, result.confident);
        return null;
      },
      mark: (id, tried) => latest.current.lookups.mark(id, tried),
      keep: (id, result) => latest.current.lookups.keep(id, result),
      refresh: () => latest.current.refresh(),
      wait: (ms) => new Promise((done) => setTimeout(done, ms)),
      progress: (done, total) => setProgress(`Locating ${done} of ${total}…`),
      stopRequested: () => stopping.current,
    });
    setProgress(null);
    setStatus(locateSummary(tally, online, placeSearchEndpoint() !== ""));
    // Back to the tree's revision, which reloads what the run changed.
    hold(false);
  };

  return { running: progress !== null, progress, start: (targets: readonly PlaceRecord[]) => void start(targets), stop: () => (stopping.current = true) };
}
