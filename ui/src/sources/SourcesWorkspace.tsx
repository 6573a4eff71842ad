// The Sources workspace: the sources (grouped by repository in the modern look), the citations
// of the chosen one or those attached to nothing, and the chosen citation with what it supports
// and its fields.
import { useCallback, useContext, useDeferredValue, useMemo, useState, type KeyboardEvent, type ReactNode } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import type { LoadedPerson } from "../backend/records";
import { CitationEditor } from "../citations/CitationEditor";
import { citationLabel } from "../citations/referenceNote";
import type { CitationRow, MasterSource, Repository } from "../citations/model";
import { Notice } from "../controls/Notice";
import { Pane } from "../controls/Pane";
import { PopupMenu, type MenuEntry } from "../controls/PopupMenu";
import { printPage } from "../controls/printPage";
import { SubNav } from "../controls/SubNav";
import { classes, useModernLook } from "../controls/look";
import { useBibliographyEntry } from "./bibliography";
import { CitationPane } from "./CitationPane";
import { LinkToFactDialog } from "./LinkToFactDialog";
import { RecordLinksAndTasksContext, RecordMediaContext } from "./recordExtras";
import { SourceEditorDialog } from "./SourceEditorDialog";
import { LinksGrid, SupportsList, type SupportsProps } from "./Supports";
import { CitationList, SourceList } from "./WorkspaceLists";
import {
  citationCountText,
  deleteCitationText,
  groupedSources,
  listedSources,
  matchingCitations,
  repositoryIndex,
  steppedSource,
  type ListBy,
  type UsageRow,
} from "./workspaceRules";
import "./sources.css";

export interface SourcesWorkspaceProps {
  initialSourceId: number | null;
  initialCitationId: number | null;
  revision: number;
  personDetail: LoadedPerson | null;
  selectedRecord: { kind: string; id: number } | null;
  onChanged: () => void;
  onPerson: (id: number) => void;
  onCommand: (id: string) => void;
}

// The citations attached to nothing, listed as one more source.
const UNLINKED = "unlinked";
type Chosen = number | typeof UNLINKED | null;
type Open = { kind: "new-citation" } | { kind: "edit-citation"; row: CitationRow } | { kind: "source"; source: MasterSource | null } | { kind: "link" } | null;

const OPENS_FOR = new Set(["person", "fact"]);
const NO_ROWS: CitationRow[] = [];

export function SourcesWorkspace({ initialSourceId, initialCitationId, revision, selectedRecord, onChanged, onPerson, onCommand }: SourcesWorkspaceProps) {
  const modern = useModernLook();
  const [edits, setEdits] = useState(0);
  const version = revision + edits;
  const sources = useCommandQuery<MasterSource[]>("list_master_sources", {}, version);
  const repositories = useCommandQuery<Repository[]>("list_repositories", {}, version);
  const unlinked = useCommandQuery<CitationRow[]>("unlinked_citations", {}, version);
  const openedFor = initialSourceId === null && selectedRecord && OPENS_FOR.has(selectedRecord.kind) ? selectedRecord : null;
  const targetRows = useCommandQuery<CitationRow[]>("target_citations", { target: openedFor }, 0, openedFor !== null);
  const first = targetRows.data?.[0] ?? null;

  const [find, setFind] = useState("");
  const [listBy, setListBy] = useState<ListBy>("title");
  const [chosenSource, setChosenSource] = useState<Chosen>(null);
  const [chosenCitation, setChosenCitation] = useState<number | null>(null);
  const [citationFind, setCitationFind] = useState("");
  const [open, setOpen] = useState<Open>(null);
  const action = useCommandAction();

  const holders = useMemo(() => repositoryIndex(repositories.data ?? []), [repositories.data]);
  const listed = useMemo(() => listedSources(sources.data ?? [], holders, find, listBy), [sources.data, holders, find, listBy]);
  const groups = useMemo(() => (modern ? groupedSources(listed, holders) : []), [modern, listed, holders]);
  // The sources in the order they are drawn, which ↓ and ↑ follow.
  const drawn = useMemo(() => (modern ? groups.flatMap((group) => group.sources) : listed), [modern, groups, listed]);
  // Until a source is chosen, the first one drawn is. A keystroke of the find draws the list at
  // once; the citations and detail of a new first source follow in a render of their own, which
  // the next frame need not wait for.
  const settledDrawn = useDeferredValue(drawn);
  const chosen = chosenSource ?? initialSourceId ?? first?.master_source_id;
  const listChoice: Chosen = chosen ?? drawn[0]?.id ?? null;
  const sourceId: Chosen = chosen ?? settledDrawn[0]?.id ?? null;
  const pickedSource = typeof listChoice === "number" ? listChoice : null;
  const source = typeof sourceId === "number" ? ((sources.data ?? []).find((item) => item.id === sourceId) ?? null) : null;
  const sourceRows = useCommandQuery<CitationRow[]>("source_citations", { sourceId }, version, typeof sourceId === "number");
  // Once the first citations have come, the header's entries may be asked for (and kept).
  const [citationsCame, setCitationsCame] = useState(false);
  if (!citationsCame && (sourceRows.data !== null || sourceRows.error !== null)) setCitationsCame(true);
  const rowsQuery = sourceId === UNLINKED ? unlinked : sourceRows;
  const rows = rowsQuery.data ?? NO_ROWS;
  const shownRows = useMemo(() => matchingCitations(rows, citationLabel, citationFind), [rows, citationFind]);
  const citationId = chosenCitation ?? initialCitationId ?? (chosenSource === null ? first?.id : undefined) ?? shownRows[0]?.id ?? null;
  const citation = rows.find((row) => row.id === citationId) ?? null;
  const usage = useCommandQuery<UsageRow[]>("citation_usage", { id: citation?.id }, version, citation !== null);

  const changed = () => {
    setEdits((count) => count + 1);
    onChanged();
  };
  const edit = async (work: () => Promise<unknown>) => {
    const done = await action.run(async () => {
      await work();
      return true;
    });
    if (done) changed();
    return done === true;
  };
  const chooseSource = useCallback((id: Chosen) => {
    setChosenSource(id);
    setChosenCitation(null);
    setCitationFind("");
  }, []);
  const openSource = useCallback((item: MasterSource) => setOpen({ kind: "source", source: item }), []);
  const openCitation = useCallback((row: CitationRow) => setOpen({ kind: "edit-citation", row }), []);
  const step = (event: KeyboardEvent, by: 1 | -1) => {
    event.preventDefault();
    const next = steppedSource(drawn, pickedSource, by);
    if (next !== null) chooseSource(next);
  };
  const deleteCitation = async () => {
    if (!citation || !globalThis.confirm(deleteCitationText(citation.link_count, usage.data?.length ?? 0))) return;
    if (await edit(() => invoke("delete_citation", { id: citation.id }))) setChosenCitation(null);
  };

  const supports: SupportsProps = {
    rows: usage.data ?? [],
    busy: action.busy,
    onPerson,
    onRate: (target, certainty) => citation && void edit(() => invoke("link_citation", { id: citation.id, target, certainty })),
    onUnlink: (target) => citation && void edit(() => invoke("unlink_citation", { id: citation.id, target })),
  };

  const unlinkedCount = unlinked.data?.length ?? 0;
  const moreEntries: MenuEntry[] = [
    { label: "New Source…", action: () => setOpen({ kind: "source", source: null }) },
    { label: "Edit Source and Template…", disabled: source === null, action: () => source && setOpen({ kind: "source", source }) },
    { label: "Manage Sources…", action: () => onCommand("manage-sources") },
    { label: "Manage Repositories…", action: () => onCommand("manage-repositories") },
    "separator",
    { label: "Print", action: printPage },
  ];

  return (
    <div className={classes("sources-workspace", modern ? "modern" : "classic")}>
      <Pane
        title="Sources"
        className="sources-list-pane"
        tools={
          <button type="button" onClick={() => setOpen({ kind: "source", source: null })}>
            New Source…
          </button>
        }
      >
        <div className="sources-find">
          <input
            type="search"
            aria-label="Find sources"
            placeholder="Find"
            value={find}
            onChange={(event) => setFind(event.target.value)}
            onKeyDown={(event) => {
              if (modern && event.key === "ArrowDown") step(event, 1);
              if (modern && event.key === "ArrowUp") step(event, -1);
            }}
          />
          {!modern && (
            <>
              <button type="button" aria-label="Previous match" onClick={() => chooseSource(steppedSource(drawn, pickedSource, -1))}>
                ‹
              </button>
              <button type="button" aria-label="Next match" onClick={() => chooseSource(steppedSource(drawn, pickedSource, 1))}>
                ›
              </button>
            </>
          )}
          <label>
            List by{" "}
            <select value={listBy} onChange={(event) => setListBy(event.target.value as ListBy)}>
              <option value="title">Title</option>
              <option value="repository">Repository</option>
            </select>
          </label>
        </div>
        {sources.data && sources.data.length === 0 ? (
          <div className="empty-state">
            <p>No sources yet.</p>
            <button type="button" onClick={() => setOpen({ kind: "source", source: null })}>
              Add a source
            </button>
          </div>
        ) : (
          <SourceList
            modern={modern}
            groups={groups}
            listed={listed}
            holders={holders}
            listBy={listBy}
            listKey={`${listBy}:${find}`}
            chosenId={pickedSource}
            onChoose={chooseSource}
            onOpen={openSource}
          />
        )}
        <button type="button" className="source-row unlinked-row" aria-pressed={listChoice === UNLINKED} onClick={() => chooseSource(UNLINKED)}>
          {modern ? `Citations not attached to a fact · ${citationCountText(unlinkedCount)}` : "[Unlinked]"}
        </button>
      </Pane>
      <Pane
        title={source ? source.title : sourceId === UNLINKED ? "Citations not attached to a fact" : "Citations"}
        className="citations-list-pane"
        tools={
          <>
            <button type="button" disabled={sourceId === null} onClick={() => setOpen({ kind: "new-citation" })}>
              New citation
            </button>
            <button type="button" disabled={citation === null || action.busy} onClick={() => void deleteCitation()}>
              Delete
            </button>
            <PopupMenu content={modern ? "More" : "More ▾"} ariaLabel="More" entries={moreEntries} align="right" />
          </>
        }
      >
        {source && <SourceHeader source={source} repository={holders.get(source.repository_id ?? -1) ?? null} revision={version} asking={citationsCame} />}
        {(!modern || rows.length > 4 || citationFind !== "") && (
          <div className="sources-find">
            <input type="search" aria-label="Find citations" placeholder="Find" value={citationFind} onChange={(event) => setCitationFind(event.target.value)} />
            {modern && <span className="hint">{`${shownRows.length} of ${rows.length}`}</span>}
          </div>
        )}
        <CitationList rows={shownRows} chosenId={citationId} modern={modern} unlinked={sourceId === UNLINKED} listKey={`${sourceId}:${citationFind}`} onChoose={setChosenCitation} onOpen={openCitation} />
        {shownRows.length === 0 && <p className="hint">{emptyCitations(sourceId === UNLINKED, citationFind, rows.length)}</p>}
      </Pane>
      <Pane title={modern ? "Supports" : undefined} className="citation-detail-pane">
        <Notice error={sources.error ?? repositories.error ?? unlinked.error ?? sourceRows.error ?? usage.error} />
        <Notice error={action.error} onDismiss={action.clearError} />
        {citation && (
          <CitationDetail
            modern={modern}
            supports={
              <>
                {modern ? <SupportsList {...supports} /> : <LinksGrid {...supports} />}
                {usage.data && usage.data.length === 0 && <p className="hint">Not attached to any fact yet.</p>}
                <button type="button" onClick={() => setOpen({ kind: "link" })}>
                  Link to fact…
                </button>
              </>
            }
          >
            <CitationPane
              key={citation.id}
              citation={citation}
              citationSentAt={rowsQuery.sentAt}
              sources={sources.data ?? []}
              repositories={repositories.data ?? []}
              edit={edit}
              onSourceMoved={(id) => {
                setChosenSource(id);
                setChosenCitation(citation.id);
              }}
              onChanged={changed}
            />
            <CitationLinksAndTasks id={citation.id} />
            <CitationMedia citationId={citation.id} source={source} revision={version} onChanged={changed} />
          </CitationDetail>
        )}
      </Pane>
      {open?.kind === "link" && citation && (
        <LinkToFactDialog
          citationId={citation.id}
          usage={usage.data ?? []}
          onClose={() => setOpen(null)}
          onLinked={() => {
            setOpen(null);
            changed();
          }}
        />
      )}
      {(open?.kind === "new-citation" || open?.kind === "edit-citation") && (
        <CitationEditor
          title={open.kind === "new-citation" ? "Add Source Citation" : "Edit Source Citation"}
          citation={open.kind === "edit-citation" ? open.row : null}
          sourceId={typeof sourceId === "number" ? sourceId : null}
          target={null}
          onClose={() => setOpen(null)}
          onSaved={(id) => {
            setOpen(null);
            setChosenCitation(id);
            changed();
          }}
        />
      )}
      {open?.kind === "source" && (
        <SourceEditorDialog
          source={open.source}
          onClose={() => setOpen(null)}
          onSaved={(id) => {
            setOpen(null);
            chooseSource(id);
            changed();
          }}
        />
      )}
    </div>
  );
}

function emptyCitations(unlinkedList: boolean, find: string, total: number): string {
  if (total > 0 && find.trim() !== "") return `No citations match “${find.trim()}”.`;
  return unlinkedList ? "Every citation is attached to a fact." : "No citations from this source yet.";
}

type DetailTab = "links" | "citation";
const DETAIL_TABS: { id: DetailTab; label: string }[] = [
  { id: "links", label: "Links" },
  { id: "citation", label: "Citation" },
];

// The modern look shows what the citation supports above its fields; the classic one puts them
// on tabs, "Links" first.
function CitationDetail({ modern, supports, children }: { modern: boolean; supports: ReactNode; children: ReactNode }) {
  const [tab, setTab] = useState<DetailTab>("links");
  if (modern) {
    return (
      <>
        {supports}
        {children}
      </>
    );
  }
  return (
    <>
      <SubNav ariaLabel="Source citation" tabs={DETAIL_TABS} active={tab} onTab={(id) => setTab(id as DetailTab)} />
      <div role="tabpanel" aria-label={DETAIL_TABS.find((each) => each.id === tab)?.label}>
        {tab === "links" ? supports : children}
      </div>
    </>
  );
}

// The back end answers one command at a time, and the entries of every source take longer than
// the citations: the header asks for them once the citations have come.
function SourceHeader({ source, repository, revision, asking }: { source: MasterSource; repository: Repository | null; revision: number; asking: boolean }) {
  const entry = useBibliographyEntry(source.id, revision, asking);
  const held = repository ? `Held by ${[repository.name, repository.address].filter((part) => (part ?? "").trim() !== "").join(", ")}.` : "";
  return (
    <header className="source-header">
      {entry && <p className="source-bibliography">{entry}</p>}
      {held && <p className="hint">{held}</p>}
      {source.comments && <p className="hint">{source.comments}</p>}
    </header>
  );
}

// The citation's web links and tasks, when the window hands their editors in.
function CitationLinksAndTasks({ id }: { id: number }) {
  const LinksAndTasks = useContext(RecordLinksAndTasksContext);
  return LinksAndTasks ? <LinksAndTasks target={{ kind: "citation", id }} /> : null;
}

// The citation's own media and, compact, those of its source.
function CitationMedia({ citationId, source, revision, onChanged }: { citationId: number; source: MasterSource | null; revision: number; onChanged: () => void }) {
  const Media = useContext(RecordMediaContext);
  if (!Media) return null;
  return (
    <>
      <Media target={{ kind: "citation", id: citationId }} title="Source media" noun="this source citation" revision={revision} onChanged={onChanged} />
      {source && <Media target={{ kind: "master_source", id: source.id }} title={`Media on ${source.title}`} noun={source.title} revision={revision} onChanged={onChanged} compact />}
    </>
  );
}
