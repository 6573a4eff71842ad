// The Media workspace: the collection with its filters, groups and thumbnails, one item's
// detail, and the dialogs that add files, relink missing ones and show the slideshow.
import { useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { useCommandQuery } from "../backend/bridge";
import type { LinkTarget, LoadedPerson } from "../backend/records";
import { Field } from "../controls/Field";
import { useModernLook } from "../controls/look";
import { Notice } from "../controls/Notice";
import { AddFileSection, AddMediaDialog } from "./AddMediaForm";
import { MediaCollection } from "./MediaCollection";
import { MediaDetailPanel } from "./MediaDetailPanel";
import {
  allCategories,
  countText,
  filterActive,
  groupMedia,
  GROUPINGS,
  isSlide,
  MediaSearch,
  missingText,
  NO_FILTER,
  prepareSearchTexts,
  slidePictures,
  TYPE_FILTERS,
  type CollectionFilter,
  type Grouping,
  type MediaRow,
  type Presentation,
  type TypeFilter,
} from "./mediaModel";
import { MissingMediaDialog } from "./MissingMediaDialog";
import { SlideshowDialog } from "./SlideshowDialog";
import "./media.css";

export interface MediaWorkspaceProps {
  initialMediaId: number | null;
  revision: number;
  personDetail: LoadedPerson | null;
  // The record last chosen elsewhere (opening a fact's evidence); a couple's fact is offered as a
  // target for new media.
  selectedRecord?: LinkTarget | null;
  onChanged: () => void;
  onPerson: (id: number) => void;
}

type Dialog = "slideshow" | "add" | "missing" | null;

const THUMBNAIL_SIZES = { min: 80, max: 240, step: 20, start: 140 };

function Filters({
  filter,
  setFilter,
  categories,
  grouping,
  setGrouping,
  size,
  setSize,
  classic,
}: {
  filter: CollectionFilter;
  setFilter: (filter: CollectionFilter) => void;
  categories: string[];
  grouping: Grouping;
  setGrouping: (grouping: Grouping) => void;
  size: number;
  setSize: (size: number) => void;
  classic: boolean;
}) {
  return (
    <div className="media-filters" role="search">
      <Field label="Find media">
        <input type="search" value={filter.search} onChange={(event) => setFilter({ ...filter, search: event.currentTarget.value })} />
      </Field>
      <Field label={classic ? "Media type" : "Type"}>
        <select value={filter.type} onChange={(event) => setFilter({ ...filter, type: event.currentTarget.value as TypeFilter })}>
          {TYPE_FILTERS.map((type) => (
            <option key={type}>{type}</option>
          ))}
        </select>
      </Field>
      <Field label={classic ? "Category filter" : "Category"}>
        <select value={filter.category ?? ""} onChange={(event) => setFilter({ ...filter, category: event.currentTarget.value || null })}>
          <option value="">{classic ? "All categories" : "All"}</option>
          {categories.map((name) => (
            <option key={name} value={name}>
              {name}
            </option>
          ))}
        </select>
      </Field>
      <Field label="Group by">
        <select value={grouping} onChange={(event) => setGrouping(event.currentTarget.value as Grouping)}>
          {GROUPINGS.map((name) => (
            <option key={name}>{name}</option>
          ))}
        </select>
      </Field>
      <label className="checkbox">
        <input type="checkbox" checked={filter.missingOnly} onChange={(event) => setFilter({ ...filter, missingOnly: event.currentTarget.checked })} /> Missing files only
      </label>
      <Field label={classic ? "Thumbnail size" : "Size"}>
        <input type="range" min={THUMBNAIL_SIZES.min} max={THUMBNAIL_SIZES.max} step={THUMBNAIL_SIZES.step} value={size} onChange={(event) => setSize(Number(event.currentTarget.value))} />
      </Field>
    </div>
  );
}

export function MediaWorkspace({ initialMediaId, revision, personDetail, selectedRecord = null, onChanged, onPerson }: MediaWorkspaceProps) {
  const sharedFact = selectedRecord?.kind === "fact" ? selectedRecord : null;
  const modern = useModernLook();
  const media = useCommandQuery<MediaRow[]>("list_media", {}, revision);
  const presentationList = useCommandQuery<Presentation[]>("media_presentations", {}, revision);
  const [filter, setFilter] = useState<CollectionFilter>(NO_FILTER);
  const [grouping, setGrouping] = useState<Grouping>("None");
  const [size, setSize] = useState(THUMBNAIL_SIZES.start);
  const [selectedId, setSelectedId] = useState<number | null>(initialMediaId);
  const [mode, setMode] = useState<"collection" | "detail">(initialMediaId === null ? "collection" : "detail");
  const [dialog, setDialog] = useState<Dialog>(null);

  const items = useMemo(() => media.data ?? [], [media.data]);
  const presentations = useMemo(() => new Map((presentationList.data ?? []).map((entry) => [entry.id, entry])), [presentationList.data]);
  const categories = useMemo(() => allCategories(presentations), [presentations]);
  const [search] = useState(() => new MediaSearch());
  useEffect(() => prepareSearchTexts(items), [items]);
  const shown = useMemo(() => search.filter(items, presentations, filter), [search, items, presentations, filter]);
  const groups = useMemo(() => groupMedia(shown, presentations, grouping), [shown, presentations, grouping]);
  // Whether there are slides decides a button on each key; the slides themselves are gathered
  // only for the slideshow.
  const hasSlides = useMemo(() => shown.some(isSlide), [shown]);
  const pictures = useMemo(() => (dialog === "slideshow" ? slidePictures(shown) : []), [dialog, shown]);
  const missing = useMemo(() => items.filter((item) => !item.exists).length, [items]);
  const selected = useMemo(() => items.find((item) => item.id === selectedId) ?? null, [items, selectedId]);
  const position = selectedId === null ? -1 : shown.findIndex((item) => item.id === selectedId);

  const open = useCallback((id: number) => {
    setSelectedId(id);
    setMode("detail");
  }, []);
  const added = (id: number) => {
    setSelectedId(id);
    onChanged();
  };
  const move = (by: 1 | -1) => {
    const next = shown[position + by];
    if (next) setSelectedId(next.id);
  };
  const clearFilters = () => setFilter(NO_FILTER);
  const headings = grouping !== "None" || groups.length > 1;

  const error = media.error ?? presentationList.error;
  const [dismissed, setDismissed] = useState<string | null>(null);
  const countLine = media.data === null ? "Loading the collection…" : countText(shown.length, items.length, filterActive(filter));

  const emptyState =
    media.data === null ? null : items.length === 0 ? (
      <div className="empty-state">
        <h4>{modern ? "No media yet." : "No matching media"}</h4>
        {modern ? (
          <button type="button" onClick={() => setDialog("add")}>
            Add a photo or document
          </button>
        ) : (
          <p>Add a photo or document, or change the collection filters.</p>
        )}
      </div>
    ) : shown.length === 0 ? (
      <div className="empty-state">
        <h4>{modern ? "No media match these filters." : "No matching media"}</h4>
        {modern ? (
          <button type="button" onClick={clearFilters}>
            Clear the filters
          </button>
        ) : (
          <p>Add a photo or document, or change the collection filters.</p>
        )}
      </div>
    ) : null;

  const collection = emptyState ?? (
    <MediaCollection groups={groups} headings={headings} thumbnail={size} selectedId={selectedId} classic={!modern} onSelect={setSelectedId} onOpen={open} />
  );

  const detail = (item: MediaRow) => (
    <MediaDetailPanel
      item={item}
      presentation={presentations.get(item.id) ?? null}
      person={personDetail}
      revision={revision}
      onChanged={onChanged}
      onPerson={onPerson}
      onFindMissing={() => setDialog("missing")}
    />
  );

  const stepper = (
    <div className="media-stepper">
      <button type="button" disabled={position <= 0} onClick={() => move(-1)}>
        Previous
      </button>
      {modern && <span>{position < 0 ? "Not in the current filter" : `${position + 1} of ${shown.length}`}</span>}
      <button type="button" disabled={position < 0 || position >= shown.length - 1} onClick={() => move(1)}>
        Next
      </button>
    </div>
  );

  const filters = items.length > 0 || !modern ? (
    <Filters filter={filter} setFilter={setFilter} categories={categories} grouping={grouping} setGrouping={setGrouping} size={size} setSize={setSize} classic={!modern} />
  ) : null;

  const missingBanner = missing > 0 && (
    <div className="media-missing-banner" role="status">
      <span>{`${missingText(missing)} Their records and links are kept.`}</span>
      <button type="button" onClick={() => setFilter({ ...filter, missingOnly: !filter.missingOnly })}>
        {filter.missingOnly ? "Show all media" : "Show only missing files"}
      </button>
      <button type="button" onClick={() => setDialog("missing")}>
        Repair paths from a folder…
      </button>
    </div>
  );

  let body: ReactNode;
  if (modern) {
    body =
      mode === "detail" && selected ? (
        <>
          <div className="media-toolbar">
            <button type="button" onClick={() => setMode("collection")}>
              ‹ Back to the collection
            </button>
            {stepper}
            <button type="button" disabled={!hasSlides} onClick={() => setDialog("slideshow")}>
              Slideshow
            </button>
          </div>
          {detail(selected)}
        </>
      ) : (
        <>
          <div className="media-toolbar">
            <div className="segmented" role="group" aria-label="View">
              <button type="button" aria-pressed="true">
                Collection
              </button>
              <button type="button" aria-pressed="false" disabled={!selected} title={selected ? "Open the selected item" : "Select an item first"} onClick={() => setMode("detail")}>
                Detail
              </button>
            </div>
            <button type="button" disabled={!hasSlides} title="Play the filtered photos" onClick={() => setDialog("slideshow")}>
              Slideshow
            </button>
            <button type="button" title="Relink moved files from a folder" onClick={() => setDialog("missing")}>
              Find missing media…
            </button>
            <button type="button" className="primary" onClick={() => setDialog("add")}>
              Add media
            </button>
          </div>
          {filters}
          {missingBanner}
          <p className="media-count" role="status">
            {countLine}
          </p>
          {collection}
        </>
      );
  } else {
    body = (
      <>
        <header className="media-classic-heading">
          <h2>Research attachments</h2>
          <p className="hint">The collection is your asset inventory; person Media tabs are usage views. Unlinking removes only the usage link; copied library files remain.</p>
          <div className="media-toolbar">
            <button type="button" aria-pressed={mode === "collection"} onClick={() => setMode("collection")}>
              Collection
            </button>
            <button type="button" aria-pressed={mode === "detail"} disabled={!selected} onClick={() => setMode("detail")}>
              Detail
            </button>
            <button type="button" disabled={!hasSlides} onClick={() => setDialog("slideshow")}>
              Slideshow
            </button>
            <button type="button" onClick={() => setDialog("missing")}>
              Find missing media…
            </button>
          </div>
        </header>
        {missingBanner}
        <div className={mode === "detail" && selected ? "media-classic-detail" : "media-classic-columns"}>
          {!(mode === "detail" && selected) && (
            <>
              <section className="panel media-groups" aria-label="Groups">
                <h3>Groups</h3>
                {filters}
                <AddFileSection person={personDetail} sharedFact={sharedFact} onAdded={added} />
              </section>
              <section className="panel media-collection-panel" aria-label="Collection">
                <h3>Collection</h3>
                <p className="media-count">{media.data === null ? countLine : `${shown.length} items`}</p>
                {collection}
              </section>
            </>
          )}
          <section className="media-classic-side" aria-label="Media details">
            {selected ? (
              <>
                {stepper}
                {detail(selected)}
              </>
            ) : (
              <div className="empty-state">
                <h4>Media details</h4>
                <p>Choose an attachment to preview, categorize, inspect usages or repair its path.</p>
              </div>
            )}
          </section>
        </div>
      </>
    );
  }

  return (
    <div className={modern ? "media-workspace modern" : "media-workspace classic"}>
      <Notice error={error === dismissed ? null : error} onDismiss={() => setDismissed(error)} />
      {body}
      {dialog === "slideshow" && <SlideshowDialog pictures={pictures} startId={selectedId} onClose={() => setDialog(null)} />}
      {dialog === "add" && <AddMediaDialog person={personDetail} sharedFact={sharedFact} onAdded={added} onClose={() => setDialog(null)} />}
      {dialog === "missing" && <MissingMediaDialog onClose={() => setDialog(null)} onRelinked={onChanged} />}
    </div>
  );
}
