// The People workspace until its own views come: every person of the tree in one long list,
// loaded a page at a time as the rows come into view. Choosing a row selects the person. On
// the tree subview a line stands for the tree chart and names the chart kind it was made with.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { failureText, invoke } from "../backend/bridge";
import type { ChartKind, PersonDetail, PersonSummary, TreeInfo } from "../backend/records";
import { EmptyState } from "../controls/EmptyState";
import { Notice } from "../controls/Notice";
import { Pane } from "../controls/Pane";
import { VirtualList } from "../controls/VirtualList";
import { lifeSpan } from "../format/dateDisplay";
import type { PersonRecord } from "../records/model";
import "./PeopleWorkspace.css";
import { PersonFacts } from "./PersonFacts";

export const PEOPLE_PAGE_SIZE = 500;
const ROW_HEIGHT = 28;
// How close to the last loaded row the view may come before the next page is asked for.
const LOAD_AHEAD = 100;

// The People workspace's two subviews: the tree chart and the person's profile.
export type PeopleSubview = "tree" | "person";

export interface PeopleWorkspaceProps {
  tree: TreeInfo | null;
  revision: number;
  subview: PeopleSubview;
  // The chart kind asked for elsewhere (Publish), handed out once.
  takeChartKind: () => ChartKind | null;
  selectedPersonId: number | null;
  onSelect: (id: number) => void;
  // The selected person as loaded, whose facts and attachments show beside the list.
  personDetail?: PersonDetail | null;
  onChanged?: () => void;
  // Opens the Sources workspace on a record's citations.
  onOpenEvidence?: (record: { kind: string; id: number }) => void;
}

interface Loaded {
  // The pages as they came, each of PEOPLE_PAGE_SIZE but the last: a new page joins the list
  // without copying the people before it, which on a large tree allocated the whole list again
  // for every page and kept the collector busy while the list scrolled.
  pages: PersonSummary[][];
  count: number;
  // False while the rows are those of an earlier revision, shown until the first page replaces them.
  fresh: boolean;
  complete: boolean;
  error: string | null;
}

const EMPTY: Loaded = { pages: [], count: 0, fresh: true, complete: false, error: null };

// A row the list asks for can be one whose page has not arrived yet (a reply overtaken by a
// reload, or the list's own range running ahead of its count): it is drawn empty until then.
function personAt(pages: PersonSummary[][], index: number): PersonSummary | undefined {
  return pages[Math.floor(index / PEOPLE_PAGE_SIZE)]?.[index % PEOPLE_PAGE_SIZE];
}

function indexOfPerson(pages: PersonSummary[][], id: number): number {
  for (let page = 0; page < pages.length; page += 1) {
    const at = pages[page].findIndex((person) => person.id === id);
    if (at >= 0) return page * PEOPLE_PAGE_SIZE + at;
  }
  return -1;
}

// Takes a pending chart kind as it is made; a second mount (strict mode's) finds none and
// keeps the first.
function TreeChart({ takeKind }: { takeKind: () => ChartKind | null }) {
  const [kind, setKind] = useState<ChartKind | null>(null);
  useLayoutEffect(() => {
    const taken = takeKind();
    if (taken !== null) setKind(taken);
  }, [takeKind]);
  return <p className="people-tree-chart">{kind ? `Tree chart: ${kind}` : "Tree chart"}</p>;
}

export function PeopleWorkspace({ tree, revision, subview, takeChartKind, selectedPersonId, onSelect, personDetail, onChanged, onOpenEvidence }: PeopleWorkspaceProps) {
  const [loaded, setLoaded] = useState<Loaded>(EMPTY);
  // Raised for each new tree or revision, so that a page asked for before it is dropped.
  const epoch = useRef(0);
  const pending = useRef(false);
  const shown = useRef<Loaded>(EMPTY);
  shown.current = loaded;
  const treeKey = tree ? `${tree.path}\n${tree.tree_id ?? ""}` : "";

  const loadNext = useCallback(() => {
    const current = shown.current;
    if (!treeKey || pending.current || current.complete || current.error) return;
    pending.current = true;
    const asked = epoch.current;
    const offset = current.fresh ? current.count : 0;
    invoke<PersonSummary[]>("list_persons", { query: "", limit: PEOPLE_PAGE_SIZE, offset }).then(
      (page) => {
        if (asked !== epoch.current) return;
        pending.current = false;
        const rows = page ?? [];
        setLoaded((before) => ({
          pages: before.fresh ? [...before.pages, rows] : [rows],
          count: (before.fresh ? before.count : 0) + rows.length,
          fresh: true,
          complete: rows.length < PEOPLE_PAGE_SIZE,
          error: null,
        }));
      },
      (failure) => {
        if (asked !== epoch.current) return;
        pending.current = false;
        setLoaded((before) => ({ ...before, error: failureText(failure) }));
      },
    );
  }, [treeKey]);

  // Nothing of one tree is shown in the next; a new revision of the same tree keeps its rows
  // in view until the first page of the reload replaces them. Layout effects, so that the
  // reload has begun before the list reports its rows and asks for a page itself.
  useLayoutEffect(() => {
    epoch.current += 1;
    pending.current = false;
    shown.current = EMPTY;
    setLoaded(EMPTY);
  }, [treeKey]);

  useLayoutEffect(() => {
    epoch.current += 1;
    pending.current = false;
    shown.current = { ...shown.current, fresh: false, complete: false, error: null };
    setLoaded(shown.current);
    loadNext();
  }, [treeKey, revision, loadNext]);

  const onRange = useCallback(
    (_first: number, last: number) => {
      if (last >= shown.current.count - LOAD_AHEAD) loadNext();
    },
    [loadNext],
  );

  const { pages, count, complete, error } = loaded;
  const selectedIndex = selectedPersonId === null ? -1 : indexOfPerson(pages, selectedPersonId);
  // A person chosen elsewhere, further down than the rows loaded: the pages up to theirs come.
  const selectedMissing = selectedPersonId !== null && selectedIndex < 0;
  useEffect(() => {
    if (selectedMissing) loadNext();
  }, [selectedMissing, loaded, loadNext]);

  if (!tree) return null;
  const shownPerson = personDetail && personDetail.id === selectedPersonId ? (personDetail as PersonRecord) : null;
  return (
    <div className="people-workspace">
      <Pane title="People" className="people-placeholder">
        {subview === "tree" && <TreeChart takeKind={takeChartKind} />}
        <Notice error={error} />
        {complete && count === 0 ? (
          <EmptyState title="No people in this tree yet" />
        ) : (
          <VirtualList
            count={count}
            rowHeight={ROW_HEIGHT}
            ariaLabel="People"
            selectedIndex={selectedIndex < 0 ? null : selectedIndex}
            onActivate={(index) => {
              const person = personAt(pages, index);
              if (person) onSelect(person.id);
            }}
            onRange={onRange}
            more={!complete && !error}
            onMore={loadNext}
            renderRow={(index) => {
              const person = personAt(pages, index);
              if (!person) return null;
              return (
                <>
                  <span className="people-row-name">{person.display_name}</span>
                  <span className="people-row-dates">{lifeSpan(person.birth ?? "", person.death ?? "")}</span>
                </>
              );
            }}
          />
        )}
      </Pane>
      {shownPerson && <PersonFacts person={shownPerson} revision={revision} onChanged={onChanged ?? (() => {})} onOpenEvidence={onOpenEvidence} />}
    </div>
  );
}
