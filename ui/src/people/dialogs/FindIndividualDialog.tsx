// Finds a person by a name or by a fact's date, place or description, and hands the chosen one
// to the caller to show in the tree.
import { useCallback, useEffect, useRef, useState } from "react";
import { failureText, invoke, useCommandQuery } from "../../backend/bridge";
import { DialogFrame } from "../../controls/DialogFrame";
import { Notice } from "../../controls/Notice";
import { RequestSequence } from "../../controls/RequestSequence";
import { displayDate } from "../../format/dateDisplay";
import {
  matching,
  nextOrder,
  propertyChoices,
  sortCandidates,
  type FactTypeChoice,
  searchable,
  type IndividualCandidate,
  type Searchable,
  type SortColumn,
  type SortOrder,
} from "./findIndividual";
import { CancelAnd } from "./DialogButtons";
import "./dialogs.css";

export interface FindIndividualDialogProps {
  revision: number;
  onClose: () => void;
  onLocated: (id: number) => void;
}

const COLUMNS: readonly [SortColumn, string][] = [
  ["name", "Name"],
  ["birth", "Birth Date"],
  ["death", "Death Date"],
];

interface Found {
  text: string;
  property: string;
  rows: IndividualCandidate[];
}

// The candidates of each property, read once for the tree as it stands and kept while the
// dialog is open, so that a search waits at most for the read begun when the property was chosen.
function useCandidates(revision: number) {
  const cache = useRef<{ revision: number; lists: Map<string, Promise<Searchable[]>> }>({ revision, lists: new Map() });
  if (cache.current.revision !== revision) cache.current = { revision, lists: new Map() };
  return useCallback(
    (property: string): Promise<Searchable[]> => {
      const { lists } = cache.current;
      const known = lists.get(property);
      if (known) return known;
      const read = invoke<IndividualCandidate[]>("find_individual_candidates", { property }).then(searchable);
      lists.set(property, read);
      read.catch(() => lists.delete(property));
      return read;
    },
    [cache],
  );
}

function useSearch(revision: number) {
  const [found, setFound] = useState<Found | null>(null);
  const [searching, setSearching] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const sequence = useRef(new RequestSequence());
  const candidates = useCandidates(revision);
  // The rows listed, or null when a newer search has overtaken this one or it failed.
  const search = async (property: string, text: string): Promise<IndividualCandidate[] | null> => {
    const request = sequence.current.begin();
    setError(null);
    if (text.trim() === "") {
      setFound({ text, property, rows: [] });
      return [];
    }
    setSearching(true);
    try {
      const rows = matching(await candidates(property), text);
      if (sequence.current.superseded(request)) return null;
      setFound({ text, property, rows });
      return rows;
    } catch (failure) {
      if (!sequence.current.superseded(request)) setError(failureText(failure));
      return null;
    } finally {
      if (!sequence.current.superseded(request)) setSearching(false);
    }
  };
  return { found, searching, error, clearError: () => setError(null), search, prefetch: candidates };
}

function ResultTable({ rows, order, onSort, chosen, onChoose, onLocate }: { rows: IndividualCandidate[]; order: SortOrder | null; onSort: (column: SortColumn) => void; chosen: number | null; onChoose: (id: number) => void; onLocate: (id: number) => void }) {
  return (
    <div className="people-dialog-scroll">
      <table className="people-dialog-table" aria-label="Individuals found">
        <thead>
          <tr>
            {COLUMNS.map(([column, label]) => (
              <th key={column} aria-sort={order?.column === column ? (order.descending ? "descending" : "ascending") : undefined}>
                <button type="button" onClick={() => onSort(column)}>
                  {label}
                  {order?.column === column ? (order.descending ? " ▼" : " ▲") : ""}
                </button>
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr key={row.id} aria-selected={row.id === chosen} className={row.id === chosen ? "selected" : undefined} onClick={() => onChoose(row.id)} onDoubleClick={() => onLocate(row.id)}>
              <td>{row.display_name}</td>
              <td>{displayDate(row.birth ?? "")}</td>
              <td>{displayDate(row.death ?? "")}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export function FindIndividualDialog({ revision, onClose, onLocated }: FindIndividualDialogProps) {
  const types = useCommandQuery<FactTypeChoice[]>("list_fact_types", {}, revision);
  const [property, setProperty] = useState("NAME");
  const [text, setText] = useState("");
  const [order, setOrder] = useState<SortOrder | null>(null);
  const [chosen, setChosen] = useState<number | null>(null);
  const { found, searching, error, clearError, search, prefetch } = useSearch(revision);
  // Reading begins as the property is chosen, while the text is typed.
  useEffect(() => {
    prefetch(property).catch(() => {});
  }, [prefetch, property]);
  const rows = sortCandidates(found?.rows ?? [], order);

  // The first row as shown is chosen after each search.
  const runSearch = async (by: string) => {
    setChosen(null);
    const listed = await search(by, text);
    if (listed) setChosen(sortCandidates(listed, order)[0]?.id ?? null);
  };

  const submit = () => {
    if (found && chosen !== null && found.text === text && found.property === property) onLocated(chosen);
    else void runSearch(property);
  };
  return (
    <DialogFrame
      title="Find Individual"
      onClose={onClose}
      size="wide"
      footer={<CancelAnd label="Locate in the Tree" disabled={chosen === null} onCancel={onClose} onAction={() => chosen !== null && onLocated(chosen)} />}
    >
      <form
        className="people-dialog-form"
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <label>
          Find Individual by:
          <select
            value={property}
            onChange={(event) => {
              const next = event.currentTarget.value;
              setProperty(next);
              if (text.trim() !== "") void runSearch(next);
            }}
          >
            {propertyChoices(types.data ?? []).map((type) => (
              <option key={type.tag} value={type.tag}>
                {type.name}
              </option>
            ))}
          </select>
        </label>
        <input data-autofocus aria-label="Find text" value={text} onChange={(event) => setText(event.currentTarget.value)} />
        <button type="submit">Find</button>
      </form>
      <Notice error={error ?? types.error} onDismiss={clearError} />
      <p className="find-individual-count" role="status">
        Records Found: {searching || !found ? 0 : rows.length}
      </p>
      <ResultTable rows={searching ? [] : rows} order={order} onSort={(column) => setOrder(nextOrder(order, column))} chosen={chosen} onChoose={setChosen} onLocate={onLocated} />
    </DialogFrame>
  );
}
