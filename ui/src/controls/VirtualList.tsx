// A listbox of fixed-height rows that puts only the rows in view, and a few either side, in the
// page, so a list of a hundred thousand people scrolls as lightly as one of ten. The caller
// draws each row; the list keeps the keyboard cursor and reports the rows it shows.
import { memo, useCallback, useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactElement, type ReactNode, type UIEvent } from "react";
import { flushSync } from "react-dom";
import { useElementHeight } from "./elementHeight";
import { classes } from "./look";
import "./VirtualList.css";

export interface VirtualListProps {
  count: number;
  rowHeight: number;
  renderRow: (index: number) => ReactNode;
  ariaLabel: string;
  // The row shown as chosen, or null.
  selectedIndex: number | null;
  // Enter or a click on a row.
  onActivate: (index: number) => void;
  // The keyboard cursor moved to a row (by a key or a click).
  onCursor?: (index: number) => void;
  // The first and last index drawn, each time they change.
  onRange?: (first: number, last: number) => void;
  // More rows follow the `count` loaded so far: a key that moves past the last (End, Page
  // Down) asks for them and moves on as they come.
  more?: boolean;
  onMore?: () => void;
  overscan?: number;
  // Used until the list has been measured, and where the page has no layout.
  initialHeight?: number;
  className?: string;
  // Each row's element stays in the page as the list scrolls and shows the next row that falls
  // to its slot, so a scroll changes rows' text and place and removes no element. For very long
  // lists: the engine's cost of removing an element grows with the elements removed before it,
  // and each removed row is garbage to collect. The rows are then out of order in the page.
  recycleRows?: boolean;
}

export interface RowRange {
  first: number;
  last: number;
}

// The rows to draw: those that meet the viewport, widened by the overscan, within the list.
export function visibleRange(count: number, rowHeight: number, scrollTop: number, height: number, overscan: number): RowRange {
  if (count === 0) return { first: 0, last: -1 };
  const top = Math.floor(Math.max(0, scrollTop) / rowHeight);
  const bottom = Math.ceil((Math.max(0, scrollTop) + height) / rowHeight) - 1;
  return { first: Math.max(0, top - overscan), last: Math.min(count - 1, bottom + overscan) };
}

// The rows to draw in the order they stand in the page, each with its key. Recycled, a fixed
// number of slots (as many as can meet the view, with the overscan) each keep the one index of
// the drawn rows that falls to them, the range widened to fill every slot.
export function drawnRows(range: RowRange, count: number, slots: number): { index: number; key: number }[] {
  const rows: { index: number; key: number }[] = [];
  eachDrawnRow(range, count, slots, (index, key) => rows.push({ index, key }));
  return rows;
}

// `drawnRows` handed out one by one, so that a scroll's draw makes no list of them.
function eachDrawnRow(range: RowRange, count: number, slots: number, visit: (index: number, key: number) => void): void {
  if (slots === 0) {
    for (let index = range.first; index <= range.last; index += 1) visit(index, index);
    return;
  }
  const last = Math.min(count - 1, Math.max(range.last, range.first + slots - 1));
  const first = Math.max(0, Math.min(range.first, last - slots + 1));
  for (let slot = 0; slot < slots; slot += 1) {
    const index = first + ((slot - (first % slots) + slots) % slots);
    if (index <= last) visit(index, slot);
  }
}

function clampIndex(index: number, count: number): number {
  return Math.min(Math.max(index, 0), count - 1);
}

interface RowProps {
  id: string;
  index: number;
  count: number;
  rowHeight: number;
  selected: boolean;
  cursor: boolean;
  renderRow: (index: number) => ReactNode;
  onChoose: (index: number) => void;
}

interface KeptRows {
  count: number;
  rowHeight: number;
  renderRow: (index: number) => ReactNode;
  bySlot: ReactElement<RowProps>[];
}

const Row = memo(function Row({ id, index, count, rowHeight, selected, cursor, renderRow, onChoose }: RowProps) {
  return (
    <div
      id={id}
      role="option"
      aria-selected={selected}
      aria-posinset={index + 1}
      aria-setsize={count}
      className={classes("virtual-row", cursor && "cursor", selected && "selected")}
      style={{ top: index * rowHeight, height: rowHeight }}
      onClick={() => onChoose(index)}
    >
      {renderRow(index)}
    </div>
  );
});

export function VirtualList({
  count,
  rowHeight,
  renderRow,
  ariaLabel,
  selectedIndex,
  onActivate,
  onCursor,
  onRange,
  more = false,
  onMore,
  overscan = 8,
  initialHeight = 400,
  className,
  recycleRows = false,
}: VirtualListProps) {
  const viewport = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const height = useElementHeight(viewport, initialHeight);
  const [cursor, setCursor] = useState<number | null>(selectedIndex);
  const rowId = useId();
  // The recycled rows' elements of the last draw by slot: a slot that shows the same row, drawn
  // the same way, hands React the element it had, which React passes over without comparing
  // its props, so that a scroll makes elements only for the rows that change.
  const kept = useRef<KeptRows>({ count, rowHeight, renderRow, bySlot: [] });
  const range = visibleRange(count, rowHeight, scrollTop, height, overscan);

  useEffect(() => setCursor(selectedIndex), [selectedIndex]);

  const reported = useRef<string>("");
  useEffect(() => {
    const key = `${range.first}:${range.last}`;
    if (key === reported.current) return;
    reported.current = key;
    onRange?.(range.first, range.last);
  });

  // Scrolls just far enough to bring a row fully into view.
  const reveal = (index: number) => {
    const element = viewport.current;
    if (!element) return;
    const top = index * rowHeight;
    let next = element.scrollTop;
    if (top < next) next = top;
    else if (top + rowHeight > next + height) next = top + rowHeight - height;
    if (next !== element.scrollTop) {
      element.scrollTop = next;
      setScrollTop(next);
    }
  };

  // A move past the loaded rows waits here, at the last of them, until more have come.
  const wanted = useRef<number | null>(null);
  const moveTo = (index: number) => {
    wanted.current = index >= count && more ? index : null;
    const target = clampIndex(index, count);
    setCursor(target);
    onCursor?.(target);
    reveal(target);
    if (wanted.current !== null) onMore?.();
  };

  const latestMove = useRef(moveTo);
  latestMove.current = moveTo;
  useLayoutEffect(() => {
    if (wanted.current !== null) latestMove.current(wanted.current);
  }, [count, more]);

  // A row chosen elsewhere (the palette, a link) is brought into view; the cursor goes there too.
  const latestReveal = useRef(reveal);
  latestReveal.current = reveal;
  const followed = useRef<number | null>(null);
  useLayoutEffect(() => {
    if (followed.current === selectedIndex) return;
    followed.current = selectedIndex;
    wanted.current = null;
    if (selectedIndex !== null) latestReveal.current(selectedIndex);
  }, [selectedIndex]);

  // Stable, so that scrolling redraws only the rows that come into view.
  const latest = useRef(onActivate);
  latest.current = onActivate;
  const choose = useCallback((index: number) => {
    setCursor(index);
    latest.current(index);
  }, []);

  // A scroll that leaves the same rows meeting the view keeps the old position, whatever the
  // count, so React draws nothing for it. Other scrolls draw their rows at once: the browser
  // fires scroll events just before it paints, and rows drawn in a later task would leave the
  // edge the list moves towards blank for a frame or two.
  const sameRowsMet = (a: number, b: number) => {
    const from = Math.max(0, a);
    const to = Math.max(0, b);
    return Math.floor(from / rowHeight) === Math.floor(to / rowHeight) && Math.ceil((from + height) / rowHeight) === Math.ceil((to + height) / rowHeight);
  };
  const onScroll = (event: UIEvent<HTMLDivElement>) => {
    const top = event.currentTarget.scrollTop;
    flushSync(() => setScrollTop((before) => (sameRowsMet(before, top) ? before : top)));
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (count === 0) return;
    const page = Math.max(1, Math.floor(height / rowHeight) - 1);
    const at = cursor ?? -1;
    const moves: Record<string, () => void> = {
      ArrowDown: () => moveTo(at + 1),
      ArrowUp: () => moveTo(cursor === null ? 0 : at - 1),
      PageDown: () => moveTo(at + page),
      PageUp: () => moveTo(at - page),
      Home: () => moveTo(0),
      End: () => moveTo(more ? Number.POSITIVE_INFINITY : count - 1),
      Enter: () => {
        if (cursor !== null && cursor < count) onActivate(cursor);
      },
    };
    const move = moves[event.key];
    if (!move || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    move();
  };

  const slots = recycleRows ? Math.ceil(height / rowHeight) + 1 + 2 * overscan : 0;
  if (kept.current.count !== count || kept.current.rowHeight !== rowHeight || kept.current.renderRow !== renderRow) {
    kept.current = { count, rowHeight, renderRow, bySlot: [] };
  }
  const { bySlot } = kept.current;
  const rows: ReactElement<RowProps>[] = [];
  eachDrawnRow(range, count, slots, (index, key) => {
    const selected = index === selectedIndex;
    const atCursor = index === cursor;
    const before = slots > 0 ? bySlot[key] : undefined;
    if (before && before.props.index === index && before.props.selected === selected && before.props.cursor === atCursor) {
      rows.push(before);
      return;
    }
    const row = (
      <Row
        key={key}
        id={`${rowId}-${index}`}
        index={index}
        count={count}
        rowHeight={rowHeight}
        selected={selected}
        cursor={atCursor}
        renderRow={renderRow}
        onChoose={choose}
      />
    );
    if (slots > 0) bySlot[key] = row;
    rows.push(row);
  });

  return (
    <div
      ref={viewport}
      role="listbox"
      aria-label={ariaLabel}
      tabIndex={0}
      aria-activedescendant={cursor !== null && cursor >= range.first && cursor <= range.last ? `${rowId}-${cursor}` : undefined}
      className={classes("virtual-list", className)}
      onScroll={onScroll}
      onKeyDown={onKeyDown}
    >
      <div className="virtual-list-body" style={{ height: count * rowHeight }}>
        {rows}
      </div>
    </div>
  );
}
