// The People index: everyone in the tree whose name matches the search, in the chosen order,
// loaded a page at a time as the rows come into view. Choosing a row selects the person; Enter
// in the search field takes the first person of the list as it stands. Beside the index, the
// bookmarks and the window's history are two short lists of their own.
import { useCallback, useContext, useEffect, useLayoutEffect, useRef, useState } from "react";
import { failureText, invoke } from "../backend/bridge";
import { treeKey, type PersonSummary, type TreeInfo } from "../backend/records";
import { EmptyState } from "../controls/EmptyState";
import { Notice } from "../controls/Notice";
import { VirtualList } from "../controls/VirtualList";
import { countPhrase, statCount } from "../format/counts";
import { lifeSpan } from "../format/dateDisplay";
import type { PersonMarkView } from "../format/filterColors";
import { ColorDots, useColorMarks } from "../records/colorMarks";
import { FilterViewsContext, useIndexFilter } from "../records/indexFilter";
import { indexName, SORT_CHOICES, type IndexSort } from "./indexNames";
import type { PersonEntry } from "./personLists";
import type { Tooltips } from "./personTooltip";
import { useSearch } from "./typedSearch";

export const PEOPLE_PAGE_SIZE = 500;
const ROW_HEIGHT = 28;
// How close to the last loaded row the view may come before the next page is asked for.
const LOAD_AHEAD = 100;
// How many more people "Show more people…" loads at once.
export const SHOW_MORE_STEP = 1000;
// How many people the search of notes and facts lists.
export const FULL_TEXT_LIMIT = 500;

export interface PeopleIndexProps {
  tree: TreeInfo;
  revision: number;
  selectedPersonId: number | null;
  onSelect: (id: number) => void;
  bookmarks?: readonly PersonEntry[];
  history?: readonly PersonEntry[];
  tooltips?: Tooltips;
}

export type IndexSection = "index" | "bookmarks" | "history";

const SECTIONS: readonly [IndexSection, string][] = [
  ["index", "Index"],
  ["bookmarks", "Bookmarks"],
  ["history", "History"],
];

const SECTION_EMPTY: Readonly<Record<Exclude<IndexSection, "index">, string>> = {
  bookmarks: "No bookmarks yet. Add one from a person’s More menu.",
  history: "People you visit in this session are listed here.",
};

function EntryList({ label, entries, empty, selectedPersonId, onSelect }: { label: string; entries: readonly PersonEntry[]; empty: string; selectedPersonId: number | null; onSelect: (id: number) => void }) {
  if (entries.length === 0) return <EmptyState title={empty} />;
  return (
    <ul className="people-entries" aria-label={label}>
      {entries.map((entry) => (
        <li key={entry.id}>
          <button type="button" aria-current={entry.id === selectedPersonId ? "true" : undefined} onClick={() => onSelect(entry.id)}>
            {entry.name || "(unnamed)"}
          </button>
        </li>
      ))}
    </ul>
  );
}

function PersonRow({ person, sort, tooltips, mark }: { person: PersonSummary; sort: IndexSort; tooltips?: Tooltips; mark: PersonMarkView | undefined }) {
  const row = useRef<HTMLSpanElement>(null);
  const hover = tooltips?.hover;
  // The list recycles its rows: one that comes to show another person while the pointer rests
  // on it gets no new mouse entry, so the new person's hover text is asked for here.
  useEffect(() => {
    if (hover && row.current?.matches(":hover")) hover(person.id);
  }, [hover, person.id]);
  const name = indexName(person.display_name, sort);
  // A long name is cut short in the row, so its hover text names it whole until the person's
  // own hover text has come.
  return (
    <span ref={row} className="people-row" title={tooltips?.text(person.id) ?? name} onMouseEnter={() => hover?.(person.id)}>
      <span className="people-row-name">{name}</span>
      <span className="people-row-dates">{lifeSpan(person.birth ?? "", person.death ?? "")}</span>
      <ColorDots mark={mark} />
    </span>
  );
}

interface Loaded {
  // The pages as they came, each of PEOPLE_PAGE_SIZE but the last: a new page joins the list
  // without copying the people before it, which on a large tree allocated the whole list again
  // for every page and kept the collector busy while the list scrolled.
  pages: PersonSummary[][];
  count: number;
  // False while the rows are those of an earlier revision or search, shown until the first
  // page replaces them.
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

// The people the whole-tree search finds in names, notes and facts, narrowed to an applied
// filter's ids.
async function searchedPeople(query: string, ids?: number[]): Promise<PersonSummary[]> {
  const found = await invoke<{ people?: PersonSummary[] }>("search", { query, limit: FULL_TEXT_LIMIT });
  const people = found?.people ?? [];
  if (!ids) return people;
  const allowed = new Set(ids);
  return people.filter((person) => allowed.has(person.id));
}

function usePages(treeKey: string, revision: number, query: string, sort: IndexSort, ids: number[] | undefined, fullText: boolean) {
  const [loaded, setLoaded] = useState<Loaded>(EMPTY);
  // Raised for each new tree, revision or search, so that a page asked for before it is dropped.
  const epoch = useRef(0);
  const pending = useRef(false);
  const shown = useRef<Loaded>(EMPTY);
  shown.current = loaded;

  const loadNext = useCallback(() => {
    const current = shown.current;
    if (!treeKey || pending.current || current.complete || current.error) return;
    pending.current = true;
    const asked = epoch.current;
    const offset = current.fresh ? current.count : 0;
    const args = { query, limit: PEOPLE_PAGE_SIZE, offset, sort };
    // The search of notes and facts gives one list, not pages.
    const searched = fullText && query.trim() !== "";
    const request = searched ? searchedPeople(query, ids) : invoke<PersonSummary[]>("list_persons", ids ? { ...args, ids } : args);
    request.then(
      (page) => {
        if (asked !== epoch.current) return;
        pending.current = false;
        const rows = page ?? [];
        setLoaded((before) => ({
          pages: before.fresh ? [...before.pages, rows] : [rows],
          count: (before.fresh ? before.count : 0) + rows.length,
          fresh: true,
          complete: searched || rows.length < PEOPLE_PAGE_SIZE,
          error: null,
        }));
      },
      (failure) => {
        if (asked !== epoch.current) return;
        pending.current = false;
        setLoaded((before) => ({ ...before, error: failureText(failure) }));
      },
    );
  }, [treeKey, query, sort, ids, fullText]);

  // Nothing of one tree is shown in the next; a new revision or search keeps the rows in view
  // until the first page of the reload replaces them. Layout effects, so that the reload has
  // begun before the list reports its rows and asks for a page itself.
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

  return { loaded, loadNext, shown };
}

export function PeopleIndex({ tree, revision, selectedPersonId, onSelect, bookmarks = [], history = [], tooltips }: PeopleIndexProps) {
  const search = useSearch();
  const [section, setSection] = useState<IndexSection>("index");
  const [sort, setSort] = useState<IndexSort>("family");
  const [fullText, setFullText] = useState(false);
  // The filter and the colour marks come with the filter views the window hands in.
  const filterViews = useContext(FilterViewsContext);
  const filter = useIndexFilter(treeKey(tree), revision, filterViews !== null);
  const marks = useColorMarks(revision);
  const { loaded, loadNext, shown } = usePages(treeKey(tree), revision, search.query, sort, filter.ids, fullText);

  const onRange = useCallback(
    (_first: number, last: number) => {
      if (last >= shown.current.count - LOAD_AHEAD) loadNext();
    },
    [loadNext, shown],
  );

  const { pages, count, complete, error } = loaded;
  const selectedIndex = selectedPersonId === null ? -1 : indexOfPerson(pages, selectedPersonId);
  // A person chosen elsewhere, further down than the rows loaded: the pages up to theirs come.
  // Not while searching: the person may not match at all.
  const selectedMissing = selectedPersonId !== null && selectedIndex < 0 && search.query === "";
  // The count "Show more people…" asked for: the pages up to it come one after another. A new
  // search starts again from one page.
  const [wanted, setWanted] = useState(0);
  useEffect(() => setWanted(0), [search.query, sort]);
  useEffect(() => {
    if (selectedMissing || count < wanted) loadNext();
  }, [selectedMissing, count, wanted, loaded, loadNext]);

  const takeFirst = () => {
    const first = personAt(pages, 0);
    if (first) onSelect(first.id);
  };
  // Through the rows loaded, wrapping at both ends; from no selection to the first or the last.
  const step = (by: 1 | -1) => {
    if (count === 0) return;
    const from = selectedIndex < 0 ? (by === 1 ? -1 : 0) : selectedIndex;
    const next = personAt(pages, (from + by + count) % count);
    if (next) onSelect(next.id);
  };
  const total = filter.ids?.length ?? statCount(tree.stats, "persons");
  const empty = complete && count === 0;
  const index = (
    <>
      {total !== undefined && <p className="people-index-count">{countPhrase(total, "person", "people")}</p>}
      {filterViews && (
        <filterViews.SmartFilterBar
          state={filter.state}
          saved={filter.saved}
          shownCount={filter.ids?.length ?? total ?? count}
          revision={revision}
          onState={filter.setState}
          onSavedChanged={filter.savedChanged}
          onError={filter.setError}
          readOnly={Boolean(tree.privatized)}
        />
      )}
      <Notice error={filter.error} onDismiss={() => filter.setError(null)} />
      <div className="people-index-bar">
        <input
          type="search"
          aria-label="Search people"
          placeholder="Search names"
          value={search.typed}
          onChange={(event) => search.type(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key !== "Enter") return;
            event.preventDefault();
            takeFirst();
          }}
        />
        <button type="button" title="Find previous" aria-label="Find previous" onClick={() => step(-1)}>
          ‹
        </button>
        <button type="button" title="Find next" aria-label="Find next" onClick={() => step(1)}>
          ›
        </button>
        <select aria-label="Sort people" value={sort} onChange={(event) => setSort(event.currentTarget.value as IndexSort)}>
          {SORT_CHOICES.map(([code, label]) => (
            <option key={code} value={code}>
              {label}
            </option>
          ))}
        </select>
      </div>
      <label className="checkbox people-index-full-text">
        <input type="checkbox" checked={fullText} onChange={(event) => setFullText(event.currentTarget.checked)} />
        Find in notes and facts too
      </label>
      <Notice error={error} />
      {empty ? (
        <EmptyState title={search.query ? `No one matches “${search.query}”.` : filter.ids ? "No one in this tree matches the filter." : "This tree has no people yet."} />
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
          recycleRows
          renderRow={(index) => {
            const person = personAt(pages, index);
            return person ? <PersonRow person={person} sort={sort} tooltips={tooltips} mark={marks.get(person.id)} /> : null;
          }}
        />
      )}
      {!empty && !complete && !error && (
        <button type="button" className="people-show-more" onClick={() => setWanted(count + SHOW_MORE_STEP)}>
          Show more people…
        </button>
      )}
    </>
  );
  return (
    <div className="people-index">
      <div className="people-index-sections" role="group" aria-label="People lists">
        {SECTIONS.map(([code, label]) => (
          <button key={code} type="button" aria-pressed={section === code} onClick={() => setSection(code)}>
            {label}
          </button>
        ))}
      </div>
      {section === "index" ? (
        index
      ) : (
        <EntryList
          label={section === "bookmarks" ? "Bookmarks" : "History"}
          entries={section === "bookmarks" ? bookmarks : history}
          empty={SECTION_EMPTY[section]}
          selectedPersonId={selectedPersonId}
          onSelect={onSelect}
        />
      )}
    </div>
  );
}
