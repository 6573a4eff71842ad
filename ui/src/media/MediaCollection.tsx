// The collection as a virtual grid: each group a heading and rows of cells, of which only the
// rows near the view are in the page. New rows are drawn within the scroll event, so none is
// missing when the frame paints, and the pictures among them get their thumbnails.
import { memo, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode, type UIEvent } from "react";
import { flushSync } from "react-dom";
import { useElementHeight, useElementWidth } from "../controls/elementHeight";
import { classes } from "../controls/look";
import { drawnRows, visibleRange } from "../controls/VirtualList";
import { GRID_KEYS, gridStep, type GridKey } from "./gridKeys";
import { isPicture, itemName, mediaType, noPreviewText, previewType, type MediaGroup, type MediaRow } from "./mediaModel";
import { BROWSER_WORK, THUMBNAIL_MARGIN, ThumbnailMaker } from "./thumbnails";

export const HEADING_HEIGHT = 32;
const CELL_GAP = 12;
// The name and status lines under the thumbnail.
const CELL_TEXT = 44;

export interface GridLayout {
  columns: number;
  cellWidth: number;
  rowHeight: number;
  // Each group's top and its rows.
  blocks: { group: MediaGroup; top: number; rows: number }[];
  height: number;
}

export function gridLayout(groups: readonly MediaGroup[], width: number, thumbnail: number, headings: boolean): GridLayout {
  const cellWidth = thumbnail + 16;
  const columns = Math.max(1, Math.floor((width + CELL_GAP) / (cellWidth + CELL_GAP)));
  const rowHeight = thumbnail + CELL_TEXT + CELL_GAP;
  let top = 0;
  const blocks = groups.map((group) => {
    const rows = Math.ceil(group.items.length / columns);
    const block = { group, top, rows };
    top += (headings ? HEADING_HEIGHT : 0) + rows * rowHeight;
    return block;
  });
  return { columns, cellWidth, rowHeight, blocks, height: top };
}

// The top of the row that holds an item, or null when no group holds it.
export function cellTop(layout: GridLayout, id: number, headings: boolean): number | null {
  for (const block of layout.blocks) {
    const index = block.group.items.findIndex((item) => item.id === id);
    if (index >= 0) return block.top + (headings ? HEADING_HEIGHT : 0) + Math.floor(index / layout.columns) * layout.rowHeight;
  }
  return null;
}

// The scroll position that shows a row whole, moving as little as it must.
function revealed(top: number, rowHeight: number, scrollTop: number, height: number): number {
  if (top < scrollTop) return top;
  return top + rowHeight > scrollTop + height ? top + rowHeight - height : scrollTop;
}

export interface MediaCollectionProps {
  groups: readonly MediaGroup[];
  headings: boolean;
  thumbnail: number;
  selectedId: number | null;
  classic: boolean;
  onSelect: (id: number) => void;
  onOpen: (id: number) => void;
}

function placeholder(item: MediaRow): string {
  if (!item.exists) return "File not found";
  const type = mediaType(item.file_name);
  return type === "Photos" && previewType(item.file_name) === null ? noPreviewText(item.file_name) : type;
}

function statusLine(item: MediaRow, classic: boolean): string {
  if (classic) return `${item.exists ? "Available" : "File not found"} · ${item.uses} uses`;
  if (!item.exists) return "File not found";
  return item.date_text ?? (item.uses === 0 ? "Not linked" : "");
}

interface CellProps {
  item: MediaRow;
  selected: boolean;
  size: number;
  width: number;
  classic: boolean;
  // The thumbnail's address once made; `loading` until then (pictures only).
  url: string | null;
  loading: boolean;
  onSelect: (id: number) => void;
  onOpen: (id: number) => void;
}

// A cell keeps the elements of the last pictures it showed, hidden while it shows another item,
// and its words' element while it shows a picture: a key typed and erased moves each cell
// between two items, and with both kept it makes no element and loads no picture anew.
const KEPT_PICTURES = 2;

interface KeptPictures {
  // The address each element shows, in the elements' order.
  urls: readonly string[];
  // The elements, the one shown last first.
  recent: readonly number[];
}

const NO_PICTURES: KeptPictures = { urls: [], recent: [] };

// The elements once `url` is shown: the one that has it, else a new one while there is room,
// else the one shown longest ago, given the new address.
function keepPicture(kept: KeptPictures, url: string): KeptPictures {
  let slot = kept.urls.indexOf(url);
  if (slot === kept.recent[0]) return kept;
  const urls = [...kept.urls];
  if (slot < 0) {
    slot = urls.length < KEPT_PICTURES ? urls.length : kept.recent[kept.recent.length - 1];
    urls[slot] = url;
  }
  return { urls, recent: [slot, ...kept.recent.filter((other) => other !== slot)] };
}

const Cell = memo(function Cell({ item, selected, size, width, classic, url, loading, onSelect, onOpen }: CellProps) {
  // A cell's element is handed on to the item that next falls to its place: the focus stays
  // with the item, so it leaves the element as a removed cell's would.
  const element = useRef<HTMLButtonElement>(null);
  const shown = useRef(item.id);
  useLayoutEffect(() => {
    if (shown.current === item.id) return;
    shown.current = item.id;
    if (element.current === document.activeElement) element.current?.blur();
  }, [item.id]);
  const pictures = useRef(NO_PICTURES);
  if (url) pictures.current = keepPicture(pictures.current, url);
  const name = itemName(item);
  return (
    <button
      ref={element}
      type="button"
      role="option"
      aria-selected={selected}
      className={classes("media-cell", selected && "selected")}
      style={{ width }}
      title={`${name} — double-click or press Enter twice to open`}
      data-media-id={item.id}
      onClick={(event) => {
        // Enter on the selected item opens it; a click only selects.
        if (selected && event.detail === 0) onOpen(item.id);
        else onSelect(item.id);
      }}
      onDoubleClick={() => onOpen(item.id)}
    >
      <span className="media-thumb" style={{ width: size, height: size }}>
        {pictures.current.urls.map((src, slot) => (
          <img key={slot} src={src} alt="" width={size} height={size} hidden={src !== url} />
        ))}
        <span hidden={url !== null}>{url ? null : loading ? "Loading…" : placeholder(item)}</span>
      </span>
      <span className="media-cell-name">{name}</span>
      <span className="media-cell-status">{statusLine(item, classic)}</span>
    </button>
  );
});

interface GridRowProps {
  group: MediaGroup;
  row: number;
  columns: number;
  maker: ThumbnailMaker<HTMLImageElement>;
  // A finished thumbnail's count: rows are drawn again when a thumbnail comes.
  thumbnails: number;
  selectedId: number | null;
  size: number;
  width: number;
  classic: boolean;
  onSelect: (id: number) => void;
  onOpen: (id: number) => void;
}

// One row of cells. Scrolling draws only the rows that come into view: a row that stays, with
// the same selection and thumbnails, is not drawn again.
const GridRow = memo(function GridRow({ group, row, columns, maker, selectedId, size, width, classic, onSelect, onOpen }: GridRowProps) {
  return group.items.slice(row * columns, (row + 1) * columns).map((item, index) => {
    const state = item.exists && isPicture(item.file_name) ? maker.state(item) : null;
    return (
      <Cell
        key={index}
        item={item}
        selected={item.id === selectedId}
        size={size}
        width={width}
        classic={classic}
        url={state !== null && typeof state === "object" ? state.url : null}
        loading={state === "loading"}
        onSelect={onSelect}
        onOpen={onOpen}
      />
    );
  });
});

interface Drawn {
  key: string;
  top: number;
  height: number;
  node: ReactNode;
  // Left as it was and out of the page's layout until the rows near the view are drawn anew.
  stale?: boolean;
}

// The frame after next: the one after the frame that shows the change.
function afterNextFrame(run: () => void): () => void {
  let frame = requestAnimationFrame(() => {
    frame = requestAnimationFrame(run);
  });
  return () => cancelAnimationFrame(frame);
}

export function MediaCollection({ groups, headings, thumbnail, selectedId, classic, onSelect, onOpen }: MediaCollectionProps) {
  const viewport = useRef<HTMLDivElement>(null);
  const height = useElementHeight(viewport, 600);
  const width = useElementWidth(viewport, 800);
  const [scrollTop, setScrollTop] = useState(0);
  // New groups (a key typed in the search) are drawn at once only in the rows in view, so that
  // the frame after the key waits for no more than it shows; the rows out of sight keep their
  // cells, taken out of the layout, until the frame after next or the next scroll draws them.
  const [settled, setSettled] = useState(groups);
  const settling = settled !== groups;
  const drawn = useRef(new Map<string, Drawn>());
  useEffect(() => (settling ? afterNextFrame(() => setSettled(groups)) : undefined), [settling, groups]);
  const [maker] = useState(() => new ThumbnailMaker(BROWSER_WORK));
  // A finished thumbnail redraws the cells.
  const [thumbnails, redraw] = useState(0);
  useEffect(() => {
    maker.start();
    const unsubscribe = maker.subscribe(() => redraw((count) => count + 1));
    return () => {
      unsubscribe();
      maker.stop();
    };
  }, [maker]);

  const layout = gridLayout(groups, width, thumbnail, headings);
  const overscan = Math.ceil(THUMBNAIL_MARGIN / layout.rowHeight);
  const shown: Drawn[] = [];
  const near: MediaRow[] = [];
  // The rows near the view as places in the whole grid, across the groups, and each group's first.
  const wanted = { first: Number.POSITIVE_INFINITY, last: -1 };
  const starts: number[] = [];
  let rows = 0;
  for (const block of layout.blocks) {
    starts.push(rows);
    rows += block.rows;
    const bodyTop = block.top + (headings ? HEADING_HEIGHT : 0);
    if (headings && block.top + HEADING_HEIGHT >= scrollTop - THUMBNAIL_MARGIN && block.top <= scrollTop + height + THUMBNAIL_MARGIN) {
      shown.push({
        key: `h:${block.group.name}`,
        top: block.top,
        height: HEADING_HEIGHT,
        node: <h3 className="media-group-heading">{`${block.group.name} (${block.group.items.length})`}</h3>,
      });
    }
    const range = visibleRange(block.rows, layout.rowHeight, scrollTop - bodyTop, height - Math.max(0, bodyTop - scrollTop), overscan);
    if (range.last < range.first || bodyTop > scrollTop + height + THUMBNAIL_MARGIN || bodyTop + block.rows * layout.rowHeight < scrollTop - THUMBNAIL_MARGIN) continue;
    wanted.first = Math.min(wanted.first, starts[starts.length - 1] + range.first);
    wanted.last = starts[starts.length - 1] + range.last;
    for (const item of block.group.items.slice(range.first * layout.columns, (range.last + 1) * layout.columns)) {
      if (item.exists && isPicture(item.file_name)) near.push(item);
    }
  }

  // The rows are keyed by slot, each slot showing the one row that falls to it, so a scroll
  // hands the leaving rows' elements to the entering rows and removes none: the engine's cost of
  // removing an element grows with the elements removed before it, and every removed row is
  // garbage to collect. Every slot is filled, the rows near the view widened to as many.
  const slots = Math.max(Math.ceil(height / layout.rowHeight) + 1 + 2 * overscan, wanted.last - wanted.first + 1);
  for (const { index, key } of wanted.last < 0 ? [] : drawnRows(wanted, rows, slots)) {
    let at = starts.length - 1;
    while (starts[at] > index) at -= 1;
    const block = layout.blocks[at];
    const row = index - starts[at];
    const top = block.top + (headings ? HEADING_HEIGHT : 0) + row * layout.rowHeight;
    const before = settling && (top + layout.rowHeight <= scrollTop || top >= scrollTop + height) ? drawn.current.get(`r:${key}`) : undefined;
    if (before) {
      shown.push({ ...before, stale: true });
      continue;
    }
    shown.push({
      key: `r:${key}`,
      top,
      height: layout.rowHeight - CELL_GAP,
      node: (
        <GridRow
          group={block.group}
          row={row}
          columns={layout.columns}
          maker={maker}
          thumbnails={thumbnails}
          selectedId={selectedId}
          size={thumbnail}
          width={layout.cellWidth}
          classic={classic}
          onSelect={onSelect}
          onOpen={onOpen}
        />
      ),
    });
  }

  useLayoutEffect(() => {
    drawn.current = new Map(shown.map((entry) => [entry.key, entry]));
  });

  const nearKey = near.map((item) => `${item.id}:${item.guid}:${item.edits}`).join(",");
  const nearItems = useRef(near);
  nearItems.current = near;
  useEffect(() => maker.want(nearItems.current), [maker, nearKey]);

  // The cell a key moved to may not be in the page yet: it takes the focus once drawn.
  const focusId = useRef<number | null>(null);
  useLayoutEffect(() => {
    if (focusId.current === null) return;
    const cell = viewport.current?.querySelector<HTMLElement>(`[data-media-id="${focusId.current}"]`);
    if (!cell) return;
    focusId.current = null;
    cell.focus({ preventScroll: true });
  });
  const keyed = (event: KeyboardEvent<HTMLDivElement>) => {
    if (!GRID_KEYS.has(event.key) || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    event.preventDefault();
    const next = gridStep(groups, selectedId, event.key as GridKey, layout.columns);
    const top = next === null ? null : cellTop(layout, next, headings);
    if (next === null || top === null || !viewport.current) return;
    const scroll = revealed(top, layout.rowHeight, scrollTop, height);
    viewport.current.scrollTop = scroll;
    focusId.current = next;
    setScrollTop(scroll);
    setSettled(groups);
    onSelect(next);
  };

  const scrolled = (event: UIEvent<HTMLDivElement>) => {
    const top = event.currentTarget.scrollTop;
    flushSync(() => {
      setScrollTop(top);
      setSettled(groups);
    });
  };

  return (
    <div ref={viewport} className="media-grid" role="listbox" aria-label="Media collection" onScroll={scrolled} onKeyDown={keyed}>
      <div className="media-grid-body" style={{ height: layout.height }}>
        {shown.map((entry) => (
          <div key={entry.key} className="media-grid-row" style={{ top: entry.top, height: entry.height, display: entry.stale ? "none" : undefined }}>
            {entry.node}
          </div>
        ))}
      </div>
    </div>
  );
}
