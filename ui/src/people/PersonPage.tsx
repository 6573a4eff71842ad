// The person page of the modern look: the head (portrait, name, vitals, status), the Add
// relative and More menus, and the person's life, notes, sources, family, media and research
// as read-only sections. "Edit" hands over to the editors beside it.
import { useContext, useEffect, useState, type ReactNode } from "react";
import { failureText, invoke, useCommandQuery } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import { PopupMenu } from "../controls/PopupMenu";
import { printPage } from "../controls/printPage";
import { displayDate } from "../format/dateDisplay";
import type { CitationRow } from "../citations/model";
import type { HistoricalEventRecord } from "../records/HistoricalEventsDialog";
import { FilterViewsContext } from "../records/indexFilter";
import { personDisplayName, type Fact, type MediaRecord, type PersonRecord, type Relative } from "../records/model";
import { openCount, useLinksAndTasks } from "../records/PersonAttachmentsPane";
import { PersonPortrait } from "../records/PersonPortrait";
import { useTimelineHistory } from "../records/PersonTimeline";
import { factEvent, historicalEntry, timelineRange, type TimelineEvent } from "../records/timeline";
import type { CoupleFacts } from "./coupleFacts";
import { indexName } from "./indexNames";
import { addRelativeEntries, moreEntries, type PersonCommands } from "./personMenus";
import { statusLine, vitalsLine } from "./personPage";
import { preferredParents, type RelativeRole } from "./relatives";

export interface PersonPageProps {
  person: PersonRecord;
  revision: number;
  readOnly: boolean;
  relation: string | null;
  commands: PersonCommands;
  couples: CoupleFacts;
  // The couple the workspace shows, whose partner "Edit relationship with" names.
  coupleId: number | null;
  onSelect: (id: number) => void;
  onAdd: (role: RelativeRole) => void;
  onAddUnrelated: () => void;
  onEdit: () => void;
  onShowTree?: () => void;
  onEditRelationship?: () => void;
  onSpouseOrder: () => void;
  // Runs a command of the window (a tool, another workspace).
  onCommand?: (id: string) => void;
}

// The person's facts and their couples', dated or not, with the historical events given, in
// time order; undated ones last.
export function lifeEvents(person: PersonRecord, couples: CoupleFacts, historical: readonly HistoricalEventRecord[]): TimelineEvent[] {
  const facts: Fact[] = [...(person.facts ?? []), ...[...couples.values()].flat()];
  return [...facts.map(factEvent), ...historical.map(historicalEntry)].sort((a, b) => a.order - b.order);
}

function Section({ title, empty, children }: { title: string; empty: string | null; children?: ReactNode }) {
  return (
    <section className="person-page-section" aria-label={title}>
      <h3>{title}</h3>
      {empty !== null ? <p className="hint">{empty}</p> : children}
    </section>
  );
}

function Life({ person, couples, revision, historical }: { person: PersonRecord; couples: CoupleFacts; revision: number; historical: boolean }) {
  const range = timelineRange(person.facts ?? [], new Date().getFullYear());
  const asked = historical && range !== null;
  const events = useCommandQuery<HistoricalEventRecord[]>("historical_events_within", range ?? {}, revision, asked);
  const entries = lifeEvents(person, couples, asked ? (events.data ?? []) : []);
  const ownCount = entries.filter((entry) => !entry.historical).length;
  return (
    <Section title="Life" empty={ownCount === 0 ? "No facts recorded yet." : null}>
      <ol className="person-life">
        {entries.map((entry) => (
          <li key={entry.key} className={entry.historical ? "historical" : undefined}>
            <span className="person-life-name">{entry.name}</span>
            <span className="person-life-date">{entry.historical ? entry.date : displayDate(entry.date)}</span>
            <span className="person-life-place">{entry.place}</span>
          </li>
        ))}
      </ol>
      <Notice error={events.error} />
    </Section>
  );
}

// The citations of the person and of each of their facts, each source once per page cited.
function usePersonCitations(person: PersonRecord, revision: number): { rows: CitationRow[]; error: string | null } {
  const [rows, setRows] = useState<CitationRow[]>([]);
  const [error, setError] = useState<string | null>(null);
  const targets = [{ kind: "person", id: person.id }, ...(person.facts ?? []).map((fact) => ({ kind: "fact", id: fact.id }))];
  const targetsText = JSON.stringify(targets);
  useEffect(() => {
    let current = true;
    setError(null);
    const asked = JSON.parse(targetsText) as { kind: string; id: number }[];
    Promise.all(asked.map((target) => invoke<CitationRow[]>("target_citations", { target }))).then(
      (replies) => {
        if (!current) return;
        const seen = new Set<number>();
        setRows(replies.flatMap((reply) => reply ?? []).filter((row) => !seen.has(row.id) && seen.add(row.id)));
      },
      (failure) => current && setError(failureText(failure)),
    );
    return () => {
      current = false;
    };
  }, [targetsText, revision]);
  return { rows, error };
}

function Sources({ person, revision }: { person: PersonRecord; revision: number }) {
  const { rows, error } = usePersonCitations(person, revision);
  return (
    <Section title="Sources" empty={rows.length === 0 && !error ? "No sources cited yet." : null}>
      <ul>
        {rows.map((row) => (
          <li key={row.id}>{[row.master_source_title, row.page_number].filter(Boolean).join(", ")}</li>
        ))}
      </ul>
      <Notice error={error} />
    </Section>
  );
}

function Media({ person, revision }: { person: PersonRecord; revision: number }) {
  const media = useCommandQuery<MediaRecord[]>("media_for", { target: { kind: "person", id: person.id } }, revision);
  const items = media.data ?? [];
  return (
    <Section title="Media" empty={items.length === 0 && !media.error ? "No media yet." : null}>
      <ul>
        {items.map((item) => (
          <li key={item.id}>{item.caption?.trim() || item.file_name}</li>
        ))}
      </ul>
      <Notice error={media.error} />
    </Section>
  );
}

function Research({ person, revision }: { person: PersonRecord; revision: number }) {
  const { links, tasks } = useLinksAndTasks({ kind: "person", id: person.id }, revision, true, true);
  const open = (tasks.data ?? []).filter((task) => !task.complete);
  const linkList = links.data ?? [];
  return (
    <Section title="Research" empty={openCount(tasks.data) + linkList.length === 0 ? "No open tasks or web links." : null}>
      <ul>
        {open.map((task) => (
          <li key={`task-${task.id}`}>{task.text}</li>
        ))}
        {linkList.map((link) => (
          <li key={`link-${link.id}`}>{link.title?.trim() || link.url}</li>
        ))}
      </ul>
      <Notice error={links.error ?? tasks.error} />
    </Section>
  );
}

function Family({ person, onSelect }: { person: PersonRecord; onSelect: (id: number) => void }) {
  const groups: [string, Relative[]][] = [
    ["Parents", preferredParents(person)?.parents ?? []],
    ["Spouses", person.spouses ?? []],
    ["Children", person.children ?? []],
  ];
  const shown = groups.filter(([, relatives]) => relatives.length > 0);
  return (
    <Section title="Family" empty={shown.length === 0 ? "No family recorded yet." : null}>
      {shown.map(([label, relatives]) => (
        <div key={label} className="person-profile-family" role="group" aria-label={label}>
          <h4>{label}</h4>
          {relatives.map((relative) => (
            <button key={`${relative.relationship_id}:${relative.person.id}`} type="button" onClick={() => onSelect(relative.person.id)}>
              {indexName(relative.person.display_name ?? "", "given") || "(unnamed)"}
            </button>
          ))}
        </div>
      ))}
    </Section>
  );
}

export function PersonPage(props: PersonPageProps) {
  const { person, revision, readOnly, relation, commands, couples, coupleId } = props;
  const [historical, setHistorical] = useTimelineHistory();
  const name = personDisplayName(person);
  const partner = (person.spouses ?? []).find((spouse) => spouse.relationship_id === coupleId);
  const more = moreEntries(
    commands,
    {
      partnerName: partner ? indexName(partner.person.display_name ?? "", "given") : null,
      coupleCount: person.spouses?.length ?? 0,
      historical,
      toggleHistorical: () => setHistorical(!historical),
      editRelationship: () => props.onEditRelationship?.(),
      spouseOrder: props.onSpouseOrder,
      command: (id) => props.onCommand?.(id),
      print: printPage,
    },
    readOnly,
  );
  const status = statusLine({ isHome: commands.isHome, relation, readOnly, editing: false });
  const filterViews = useContext(FilterViewsContext);
  return (
    <article className="person-profile" aria-label={`Profile of ${name}`}>
      <header className="person-profile-head">
        <PersonPortrait personId={person.id} sex={person.sex} width={96} revision={revision} />
        <div>
          <h2>{name}</h2>
          <p className="person-profile-vitals">{vitalsLine(person)}</p>
          {status && <p className="person-profile-status">{status}</p>}
        </div>
      </header>
      <div className="person-profile-tools">
        <button type="button" disabled={readOnly} onClick={props.onEdit}>
          Edit
        </button>
        {props.onShowTree && (
          <button type="button" onClick={props.onShowTree}>
            Show in tree
          </button>
        )}
        <PopupMenu content="Add relative" ariaLabel="Add relative" entries={addRelativeEntries(person, props.onAdd, props.onAddUnrelated, readOnly)} />
        <PopupMenu content="More" ariaLabel="More" entries={more} />
        {/* The tree's "tree-changed" event redraws the marks a change makes. */}
        {filterViews && <filterViews.ColorCodingMenu personId={person.id} name={name} revision={revision} onChanged={() => {}} disabled={readOnly} />}
      </div>
      <Life person={person} couples={couples} revision={revision} historical={historical} />
      <Section title="Notes" empty={(person.notes ?? []).length === 0 ? "No notes yet." : null}>
        {(person.notes ?? []).map((note) => (
          <p key={note.id} className="person-profile-note">
            {note.text}
          </p>
        ))}
      </Section>
      <Sources person={person} revision={revision} />
      <Family person={person} onSelect={props.onSelect} />
      <Media person={person} revision={revision} />
      <Research person={person} revision={revision} />
    </article>
  );
}

