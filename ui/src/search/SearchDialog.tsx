// The search of the open tree as the user types: people, sources and places, each group with
// its count; a row chosen by the mouse or by the arrow keys and Enter opens its record.
import { useEffect, useId, useState, type KeyboardEvent } from "react";
import { useCommandQuery } from "../backend/bridge";
import type { PersonSummary } from "../backend/records";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { displayDate } from "../format/dateDisplay";
import { resultRows, type ResultRow, type SearchResults } from "./searchResults";
import "./search.css";

export interface SearchDialogProps {
  revision: number;
  onClose: () => void;
  onPerson: (id: number) => void;
  onRecord: (workspace: string, id: number) => void;
}

// Typing restarts the pause; only text left alone this long is searched.
export const SEARCH_PAUSE_MS = 180;
const LIMIT = 100;

function usePausedText(text: string): string {
  const [paused, setPaused] = useState(text);
  useEffect(() => {
    const timer = setTimeout(() => setPaused(text), SEARCH_PAUSE_MS);
    return () => clearTimeout(timer);
  }, [text]);
  return paused;
}

function lifeLine(person: PersonSummary): string {
  const birth = person.birth ? displayDate(person.birth) : "";
  const death = person.death ? displayDate(person.death) : "";
  return `${birth || "Birth unknown"} — ${death || "Death unknown"}`;
}

function RowText({ row }: { row: ResultRow }) {
  return (
    <>
      <span className="search-row-title">{row.title}</span>
      {row.person && <span className="search-row-dates">{lifeLine(row.person)}</span>}
    </>
  );
}

function ResultGroups({ rows, active, idBase, onChoose }: { rows: ResultRow[]; active: number; idBase: string; onChoose: (row: ResultRow) => void }) {
  const groups: [ResultRow["kind"], string][] = [
    ["person", "People"],
    ["source", "Sources"],
    ["place", "Places"],
  ];
  return (
    <div className="search-results" role="listbox" id={`${idBase}-list`} aria-label="Search results">
      {groups.map(([kind, heading]) => {
        const members = rows.filter((row) => row.kind === kind);
        return (
          <div key={kind} role="group" aria-label={heading} className="search-group">
            <h3 className="search-group-heading">{`${heading} (${members.length})`}</h3>
            {members.map((row) => (
              <div
                key={row.index}
                id={`${idBase}-${row.index}`}
                role="option"
                aria-selected={row.index === active}
                className={row.index === active ? "search-row selected" : "search-row"}
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => onChoose(row)}
              >
                <RowText row={row} />
              </div>
            ))}
          </div>
        );
      })}
    </div>
  );
}

// The active row after an arrow key: kept within the rows, none while there are none.
function step(active: number, key: string, count: number): number {
  if (count === 0) return -1;
  if (key === "ArrowDown") return Math.min(active + 1, count - 1);
  return Math.max(active - 1, 0);
}

export function SearchDialog({ revision, onClose, onPerson, onRecord }: SearchDialogProps) {
  const [text, setText] = useState("");
  const [active, setActive] = useState(-1);
  const query = usePausedText(text);
  const enabled = query.trim().length >= 2;
  const search = useCommandQuery<SearchResults>("search", { query, limit: LIMIT }, revision, enabled);
  const rows = enabled && search.data ? resultRows(search.data) : [];
  const idBase = useId();
  useEffect(() => setActive(-1), [search.data]);

  const choose = (row: ResultRow) => {
    if (row.kind === "person") onPerson(row.id);
    else onRecord(row.kind === "source" ? "sources" : "places", row.id);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      setActive((current) => step(current, event.key, rows.length));
    } else if (event.key === "Enter" && rows[active]) {
      event.preventDefault();
      choose(rows[active]);
    }
  };
  return (
    <DialogFrame title="Search your family tree" onClose={onClose} className="search-dialog">
      <label className="search-field">
        <span>Names, notes, facts, sources, and places</span>
        <input
          type="search"
          data-autofocus
          value={text}
          placeholder="Enter two or more characters"
          role="combobox"
          aria-expanded={rows.length > 0}
          aria-controls={`${idBase}-list`}
          aria-activedescendant={active >= 0 ? `${idBase}-${active}` : undefined}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={onKeyDown}
        />
      </label>
      {enabled && <Notice error={search.error}>{search.loading ? "Searching…" : null}</Notice>}
      {enabled && search.data && <ResultGroups rows={rows} active={active} idBase={idBase} onChoose={choose} />}
    </DialogFrame>
  );
}
