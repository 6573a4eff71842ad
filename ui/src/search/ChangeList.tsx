// The tree's change log, newest first, page by page, with a filter over the rows loaded. The
// classic look shows a table; the modern look a list, which on a home page starts brief.
import { useState } from "react";
import { useCommandQuery } from "../backend/bridge";
import type { ChangeLogEntry } from "../backend/records";
import { EmptyState } from "../controls/EmptyState";
import { useModernLook } from "../controls/look";
import { Notice } from "../controls/Notice";
import type { ChangeListProps } from "../records/changeListSlot";
import { CHANGE_PAGE, changeText, changeTime, filterChanges } from "./changeLog";
import "./search.css";


const BRIEF_ROWS = 6;
const EMPTY_TEXT = "Edits you make to this tree are listed here.";

// One row more than shown is asked for, to learn whether there are older ones.
function useChangePages(revision: number) {
  const [shown, setShown] = useState(CHANGE_PAGE);
  const log = useCommandQuery<ChangeLogEntry[]>("change_log", { limit: shown + 1, offset: 0 }, revision);
  const loaded = log.data ?? [];
  return {
    rows: loaded.slice(0, shown),
    more: loaded.length > shown,
    loaded: log.data !== null,
    error: log.error,
    showOlder: () => setShown((count) => count + CHANGE_PAGE),
  };
}

function PersonCell({ entry, onPerson }: { entry: ChangeLogEntry; onPerson: (id: number) => void }) {
  const id = entry.person_id;
  if (id === null || id === undefined) return entry.person_name ? <>{entry.person_name}</> : null;
  return (
    <button type="button" className="link-button" onClick={() => onPerson(id)}>
      {entry.person_name || "(unnamed)"}
    </button>
  );
}

function ChangeTable({ rows, onPerson }: { rows: readonly ChangeLogEntry[]; onPerson: (id: number) => void }) {
  return (
    <table className="change-table">
      <thead>
        <tr>
          <th>Date</th>
          <th>Change</th>
          <th>Person</th>
        </tr>
      </thead>
      <tbody>
        {rows.map((entry) => (
          <tr key={entry.id}>
            <td>{changeTime(entry.timestamp)?.dateTime ?? entry.timestamp}</td>
            <td>{changeText(entry)}</td>
            <td>
              <PersonCell entry={entry} onPerson={onPerson} />
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function ChangeRows({ rows, onPerson }: { rows: readonly ChangeLogEntry[]; onPerson: (id: number) => void }) {
  return (
    <ul className="change-rows">
      {rows.map((entry) => {
        const time = changeTime(entry.timestamp);
        const hasPerson = entry.person_id != null || entry.person_name !== "";
        return (
          <li key={entry.id}>
            <span className="change-date" title={time?.dateTime}>
              {time?.date ?? entry.timestamp}
            </span>
            <span className="change-text">{changeText(entry)}</span>
            {hasPerson && (
              <span className="change-person">
                {" · "}
                <PersonCell entry={entry} onPerson={onPerson} />
              </span>
            )}
          </li>
        );
      })}
    </ul>
  );
}

function NoRows({ modern, filter }: { modern: boolean; filter: string }) {
  const wanted = filter.trim();
  if (wanted !== "") return <p className="hint">{`No changes match “${wanted}”.`}</p>;
  if (modern) return <p className="hint">{`No changes yet. ${EMPTY_TEXT}`}</p>;
  return <EmptyState title="No changes yet" text={EMPTY_TEXT} />;
}

export function ChangeList({ revision, onPerson, brief = false }: ChangeListProps) {
  const modern = useModernLook();
  const pages = useChangePages(revision);
  const [filter, setFilter] = useState("");
  const [expanded, setExpanded] = useState(false);
  const short = modern && brief && !expanded;
  const matching = short ? pages.rows.slice(0, BRIEF_ROWS) : filterChanges(pages.rows, filter);
  const Rows = modern ? ChangeRows : ChangeTable;
  return (
    <section className="change-list" aria-label="Changes">
      {modern && brief && (
        <div className="change-list-heading">
          <h3>Recent changes</h3>
          <button type="button" className="link-button" onClick={() => setExpanded((open) => !open)}>
            {expanded ? "Show fewer" : "Show all"}
          </button>
        </div>
      )}
      {!short && <input type="search" className="change-filter" aria-label="Filter changes" placeholder="Filter changes" value={filter} onChange={(event) => setFilter(event.target.value)} />}
      <Notice error={pages.error} />
      {pages.loaded && (matching.length > 0 ? <Rows rows={matching} onPerson={onPerson} /> : <NoRows modern={modern} filter={short ? "" : filter} />)}
      {!short && pages.more && (
        <button type="button" className="change-older" onClick={pages.showOlder}>
          Show older changes
        </button>
      )}
    </section>
  );
}
