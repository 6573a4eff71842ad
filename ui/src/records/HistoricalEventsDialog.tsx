// The tree's historical events: the list with a search, and the editor of one event.
import { useState } from "react";
import { failureText, historicalYears, invoke, useCommandQuery } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { classes } from "../controls/look";
import { useFocusOnOpen } from "./focusOnOpen";
import "./records.css";

export interface HistoricalEventRecord {
  id: number;
  name: string;
  start_year: number;
  end_year?: number | null;
  place?: string | null;
  description?: string | null;
  hidden?: boolean;
}

export interface EventEntry {
  name: string;
  start: string;
  end: string;
}

// The first failed check of the editor's years, or null when they can be sent.
export function eventEntryProblem({ start, end }: EventEntry): string | null {
  const startText = start.trim();
  const endText = end.trim();
  if (!/^\d{1,4}$/.test(startText) || Number(startText) < 1) return "Enter the start year as a number, like 1914.";
  if (endText !== "" && !/^\d{1,4}$/.test(endText)) return "Enter the end year as a number, or leave it empty.";
  if (endText !== "" && Number(endText) < Number(startText)) return "The end year must be the same as or after the start year.";
  return null;
}

function EditHistoricalEventDialog({ event, onClose, onSaved }: { event: HistoricalEventRecord | null; onClose: () => void; onSaved: (saved: HistoricalEventRecord) => void }) {
  const [name, setName] = useState(event?.name ?? "");
  const [start, setStart] = useState(event ? String(event.start_year) : "");
  const [end, setEnd] = useState(event?.end_year != null ? String(event.end_year) : "");
  const [place, setPlace] = useState(event?.place ?? "");
  const [description, setDescription] = useState(event?.description ?? "");
  const [hidden, setHidden] = useState(Boolean(event?.hidden));
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const nameField = useFocusOnOpen<HTMLInputElement>();
  const problem = start.trim() === "" ? null : eventEntryProblem({ name, start, end });
  const blocked = name.trim() === "" || start.trim() === "" || problem !== null || busy;

  const save = async () => {
    if (blocked) return;
    const input = { name: name.trim(), start_year: Number(start.trim()), end_year: end.trim() === "" ? null : Number(end.trim()), place, description, hidden };
    setBusy(true);
    try {
      const id = await invoke<number>("save_historical_event", { id: event?.id ?? null, input });
      onSaved({ ...input, id: typeof id === "number" ? id : (event?.id ?? 0) });
    } catch (failure) {
      setError(failureText(failure));
      setBusy(false);
    }
  };

  return (
    <DialogFrame
      title={event ? `Edit Historical Event — ${event.name}` : "New Historical Event"}
      onClose={onClose}
      footer={
        <>
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="primary" disabled={blocked} onClick={() => void save()}>
            OK
          </button>
        </>
      }
    >
      <form
        className="historical-event-form"
        onSubmit={(submitted) => {
          submitted.preventDefault();
          void save();
        }}
      >
        <label className="field">
          <span className="field-label">Name</span>
          <input ref={nameField} type="text" value={name} onChange={(changed) => setName(changed.currentTarget.value)} />
        </label>
        <label className="field">
          <span className="field-label">Start year</span>
          <input type="text" inputMode="numeric" value={start} onChange={(changed) => setStart(changed.currentTarget.value)} />
        </label>
        <label className="field">
          <span className="field-label">End year</span>
          <input type="text" inputMode="numeric" value={end} onChange={(changed) => setEnd(changed.currentTarget.value)} />
          <small className="hint">Leave empty for a single year.</small>
        </label>
        <label className="field">
          <span className="field-label">Place</span>
          <input type="text" value={place} onChange={(changed) => setPlace(changed.currentTarget.value)} />
        </label>
        <label className="field">
          <span className="field-label">Description</span>
          <textarea value={description} onChange={(changed) => setDescription(changed.currentTarget.value)} />
        </label>
        <label className="check">
          <input type="checkbox" checked={hidden} onChange={(changed) => setHidden(changed.currentTarget.checked)} />
          Hide from timelines
        </label>
        {problem && (
          <p className="entry-error" role="alert">
            {problem}
          </p>
        )}
        <Notice error={error} onDismiss={() => setError(null)} />
        <button type="submit" hidden />
      </form>
    </DialogFrame>
  );
}

export interface HistoricalEventsDialogProps {
  revision: number;
  onClose: () => void;
  onDone: (message: string) => void;
  onPerson?: (id: number) => void;
}

export function HistoricalEventsDialog({ revision, onClose, onDone }: HistoricalEventsDialogProps) {
  const [changes, setChanges] = useState(0);
  const events = useCommandQuery<HistoricalEventRecord[]>("list_historical_events", {}, revision + changes);
  const [search, setSearch] = useState("");
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [editing, setEditing] = useState<HistoricalEventRecord | "new" | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const needle = search.trim().toLowerCase();
  const shown = (events.data ?? []).filter((event) =>
    [event.name, event.place ?? "", historicalYears(event)].some((text) => text.toLowerCase().includes(needle)),
  );
  const selected = shown.find((event) => event.id === selectedId) ?? null;

  const report = (text: string) => {
    setMessage(text);
    setChanges((count) => count + 1);
    onDone(text);
  };
  const toggleHidden = async (event: HistoricalEventRecord) => {
    const input = { name: event.name, start_year: event.start_year, end_year: event.end_year ?? null, place: event.place ?? "", description: event.description ?? "", hidden: !event.hidden };
    try {
      await invoke("save_historical_event", { id: event.id, input });
      report(event.hidden ? `Showing “${event.name}” on timelines.` : `Hiding “${event.name}” on timelines.`);
    } catch (failure) {
      setError(failureText(failure));
    }
  };
  const remove = async (event: HistoricalEventRecord) => {
    try {
      await invoke("delete_historical_event", { id: event.id });
      setSelectedId(null);
      report(`Deleted historical event “${event.name}”.`);
    } catch (failure) {
      setError(failureText(failure));
    }
  };

  return (
    <DialogFrame
      title="Manage Historical Events"
      size="wide"
      onClose={onClose}
      footer={
        <button type="button" onClick={onClose}>
          Close
        </button>
      }
    >
      <div className="historical-events-actions">
        <input type="search" aria-label="Search historical events" placeholder="Search" value={search} onChange={(event) => setSearch(event.currentTarget.value)} />
        <button type="button" onClick={() => setEditing("new")}>
          New…
        </button>
        <button type="button" disabled={!selected} onClick={() => selected && setEditing(selected)}>
          Edit…
        </button>
        <button type="button" disabled={!selected} onClick={() => selected && void toggleHidden(selected)}>
          {selected?.hidden ? "Show on Timelines" : "Hide from Timelines"}
        </button>
        <button type="button" disabled={!selected} onClick={() => selected && void remove(selected)}>
          Delete
        </button>
      </div>
      <Notice error={error ?? events.error} onDismiss={() => setError(null)} />
      {message && (
        <p className="hint" role="status">
          {message}
        </p>
      )}
      <table className="historical-events-table" aria-label="Historical events">
        <thead>
          <tr>
            <th>Years</th>
            <th>Event</th>
            <th>Place</th>
            <th>On timelines</th>
          </tr>
        </thead>
        <tbody>
          {shown.map((event) => (
            <tr
              key={event.id}
              tabIndex={0}
              aria-selected={event.id === selectedId}
              className={classes(event.id === selectedId && "selected")}
              onClick={() => setSelectedId(event.id)}
              onFocus={() => setSelectedId(event.id)}
              onDoubleClick={() => setEditing(event)}
            >
              <td>{historicalYears(event)}</td>
              <td>{event.name}</td>
              <td>{event.place ?? ""}</td>
              <td>{event.hidden ? "Hidden" : "Shown"}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p className="hint">{selected?.description || "Events appear on a person's timeline when they fall within the person's lifetime."}</p>
      {editing && (
        <EditHistoricalEventDialog
          event={editing === "new" ? null : editing}
          onClose={() => setEditing(null)}
          onSaved={(saved) => {
            setEditing(null);
            setSelectedId(saved.id);
            report(`Saved historical event “${saved.name}”.`);
          }}
        />
      )}
    </DialogFrame>
  );
}
