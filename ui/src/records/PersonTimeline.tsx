// One person's life in time: a track with a dot for each dated event and a table of them, with
// the historical events of the person's years when the timeline switch is on.
import { useRef, useState } from "react";
import { useCommandQuery } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import { displayDate } from "../format/dateDisplay";
import type { HistoricalEventRecord } from "./HistoricalEventsDialog";
import { preferredFact, preferredNameText, storedDateText, type PersonRecord } from "./model";
import { ageAt, tagColour, timelineEvents, timelineRange, trackPosition, type TimelineEvent } from "./timeline";
import "./records.css";

const SWITCH_KEY = "kivora-timeline-history";

// Whether timelines show historical events: on unless switched off.
export function useTimelineHistory(): [boolean, (on: boolean) => void] {
  const [on, setOn] = useState(() => localStorage.getItem(SWITCH_KEY) !== "0");
  return [
    on,
    (next) => {
      localStorage.setItem(SWITCH_KEY, next ? "1" : "0");
      setOn(next);
    },
  ];
}

const shownDate = (event: TimelineEvent) => (event.historical ? event.date : displayDate(event.date));

function birthDate(person: PersonRecord): string | undefined {
  const birth = preferredFact(person, "BIRT");
  return birth ? storedDateText(birth) : undefined;
}

// The first and last year of the dated events, or null without any.
function yearBounds(events: readonly TimelineEvent[]): [number, number] | null {
  const years = events.flatMap((event) => event.year ?? []);
  return years.length === 0 ? null : [Math.min(...years), Math.max(...years)];
}

function yearSpan(events: readonly TimelineEvent[]): string {
  const bounds = yearBounds(events);
  if (!bounds) return "";
  const [first, last] = bounds;
  return first === last ? String(first) : `${first}–${last}`;
}

function Track({ events, chosen, onChoose }: { events: TimelineEvent[]; chosen: string | null; onChoose: (key: string) => void }) {
  const bounds = yearBounds(events);
  if (!bounds) return null;
  const [first, last] = bounds;
  const dated = events.filter((event) => event.year !== undefined);
  return (
    <div className="timeline-track" role="group" aria-label="Timeline track">
      {dated.map((event) => {
        const tip = `${shownDate(event)}: ${event.name}`;
        return (
          <button
            key={event.key}
            type="button"
            className="timeline-dot"
            aria-pressed={chosen === event.key}
            aria-label={tip}
            title={tip}
            style={{ left: `${trackPosition(event.year!, first, last) * 100}%`, background: tagColour(event.tag) }}
            onClick={() => onChoose(event.key)}
          />
        );
      })}
    </div>
  );
}

export function PersonTimeline({ person, revision }: { person: PersonRecord; revision: number }) {
  const [history, setHistory] = useTimelineHistory();
  const [filter, setFilter] = useState("");
  const [chosen, setChosen] = useState<string | null>(null);
  const rows = useRef(new Map<string, HTMLTableRowElement>());
  const facts = person.facts ?? [];
  const range = timelineRange(facts, new Date().getFullYear());
  const asked = history && range !== null;
  const historical = useCommandQuery<HistoricalEventRecord[]>("historical_events_within", range ?? {}, revision, asked);
  const all = timelineEvents(facts, asked ? (historical.data ?? []) : []);
  const own = all.filter((event) => !event.historical);
  const needle = filter.trim().toLowerCase();
  const shown = needle === "" ? all : all.filter((event) => event.name.toLowerCase().includes(needle) || event.tag.toLowerCase().includes(needle));
  const born = birthDate(person);
  const known = preferredNameText(person);
  const span = yearSpan(own);

  const choose = (key: string) => {
    setChosen(key);
    rows.current.get(key)?.scrollIntoView({ block: "nearest" });
  };

  return (
    <section className="person-timeline" aria-label="Timeline">
      <h3>{known ? `Timeline — ${known}` : "Timeline"}</h3>
      <div className="timeline-controls">
        <input type="search" aria-label="Filter by event type" placeholder="Filter by event type…" value={filter} onChange={(event) => setFilter(event.currentTarget.value)} />
        <span className="timeline-count">{`${shown.length} ${shown.length === 1 ? "event" : "events"}${span ? ` · ${span}` : ""}`}</span>
        <label className="check">
          <input type="checkbox" checked={history} onChange={(event) => setHistory(event.currentTarget.checked)} />
          Historical events
        </label>
      </div>
      <Notice error={historical.error} />
      {all.length === 0 ? (
        <p className="empty-state">No dated events yet. Add facts with dates in People &amp; profile to build the timeline.</p>
      ) : shown.length === 0 ? (
        <p className="empty-state">No events match this filter.</p>
      ) : (
        <>
          <Track events={shown} chosen={chosen} onChoose={choose} />
          <table className="timeline-table">
            <thead>
              <tr>
                <th>Year</th>
                <th>Age</th>
                <th>Event</th>
                <th>Date-Place</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((event) => (
                <tr
                  key={event.key}
                  ref={(row) => {
                    if (row) rows.current.set(event.key, row);
                    else rows.current.delete(event.key);
                  }}
                  className={event.key === chosen ? "timeline-chosen" : event.historical ? "timeline-historical" : undefined}
                >
                  <td>{event.year ?? ""}</td>
                  <td>{ageAt(born, event)}</td>
                  <td>
                    {event.name}
                    {event.description && <div className="hint">{event.description}</div>}
                  </td>
                  <td>{`${[shownDate(event), event.place].filter((part) => part !== "").join(" — ")}${event.range ? " (range)" : ""}`}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </>
      )}
    </section>
  );
}
