// The command palette: a modal list in which the user types to find a person, a place to go or
// any menu command. It runs only what the command table and the menu model offer.
import { memo, useCallback, useEffect, useId, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { invoke } from "../../backend/bridge";
import type { PersonSummary } from "../../backend/records";
import { useModalDialog } from "../../controls/DialogFrame";
import { useElementHeight } from "../../controls/elementHeight";
import { classes } from "../../controls/look";
import { lifeSpan } from "../../format/dateDisplay";
import type { AppMenu, CommandTable } from "./commandTable";
import "./CommandPalette.css";

export interface PaletteEntry {
  key: string;
  group: string;
  label: string;
  hint?: string;
  run: () => void;
  disabled: boolean;
  // The group and label, lower-cased once, that the query's words are looked for in.
  haystack: string;
}

export const GO_TO: readonly (readonly [string, string])[] = [
  ["view-plan", "Home"],
  ["view-tree", "Tree"],
  ["view-profile", "Person profile"],
  ["view-sources", "Library › Sources"],
  ["view-places", "Library › Places"],
  ["view-media", "Library › Media"],
  ["view-publish", "Publish"],
  ["tasks", "Research tasks"],
  ["migrate", "Import a tree"],
];

export const PEOPLE_DELAY_MS = 140;
export const PEOPLE_LIMIT = 8;
const PEOPLE_SHOWN = 6;

function entry(key: string, group: string, label: string, rest: Pick<PaletteEntry, "hint" | "run" | "disabled">): PaletteEntry {
  return { key, group, label, ...rest, haystack: `${group} ${label}`.toLowerCase() };
}

// The "Go to" rows, then every menu entry that is not a workspace view or the palette itself;
// a submenu's entries are named after it ("Theme › Dark").
export function paletteEntries(menus: readonly AppMenu[], commands: CommandTable, runCommand: (id: string) => void): PaletteEntry[] {
  const entries: PaletteEntry[] = [];
  for (const [id, label] of GO_TO) {
    const command = commands.get(id);
    if (!command) continue;
    entries.push(entry(`go:${id}`, "Go to", label, { run: () => runCommand(id), disabled: Boolean(command.disabled) }));
  }
  for (const menu of menus) {
    for (const item of menu.items) {
      if (item === "separator") continue;
      const taken = item.submenu
        ? item.submenu.flatMap((child) => (child === "separator" ? [] : [{ ...child, label: `${item.label} › ${child.label}` }]))
        : item.id.startsWith("view-") || item.id === "palette"
          ? []
          : [item];
      for (const chosen of taken) {
        entries.push(
          entry(`${menu.label}:${chosen.id}`, menu.label, chosen.checked ? `${chosen.label} ✓` : chosen.label, {
            hint: chosen.shortcut,
            run: chosen.run,
            disabled: chosen.disabled,
          }),
        );
      }
    }
  }
  return entries;
}

// An end-to-end benchmark measures the palette at its largest: in a window that WebDriver drives
// (the program started with "--automation"), the page may set this global to the number of
// entries wanted, and the palette pads its own with numbered commands that do nothing. A user's
// window is never driven by WebDriver, so it never pads.
export const TEST_PADDING_GLOBAL = "__KIVORA_PALETTE_ENTRIES__";

export function testPaddingTotal(): number {
  if (globalThis.navigator?.webdriver !== true) return 0;
  const total = Number((globalThis as Record<string, unknown>)[TEST_PADDING_GLOBAL]);
  return Number.isSafeInteger(total) && total > 0 ? total : 0;
}

// The entries and, up to `total`, numbered commands of the group "Extras", one in seven disabled.
export function padEntries(entries: readonly PaletteEntry[], total: number): PaletteEntry[] {
  const padding = Array.from({ length: Math.max(0, total - entries.length) }, (_, index) =>
    entry(`Extras:extra-${index}`, "Extras", `Extra command ${index}`, { run: () => {}, disabled: index % 7 === 0 }),
  );
  return [...entries, ...padding];
}

// Every word of the query must occur in the entry's group and label; the people come first.
export function filterEntries(entries: readonly PaletteEntry[], query: string, people: readonly PaletteEntry[] = []): PaletteEntry[] {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  const kept = words.length === 0 ? entries : entries.filter((candidate) => words.every((word) => candidate.haystack.includes(word)));
  return [...people, ...kept];
}

export function personEntries(people: readonly PersonSummary[], openPerson: (id: number) => void): PaletteEntry[] {
  return people.slice(0, PEOPLE_SHOWN).map((person) =>
    entry(`person:${person.id}`, "People", person.display_name, {
      hint: lifeSpan(person.birth ?? "", person.death ?? ""),
      run: () => openPerson(person.id),
      disabled: false,
    }),
  );
}

// The people matching the query, asked for a short while after the last key; an answer to an
// older query is dropped and a failed search gives none.
function usePeopleSearch(query: string, openPerson: ((id: number) => void) | undefined): PaletteEntry[] {
  const [people, setPeople] = useState<PaletteEntry[]>([]);
  const open = useRef(openPerson);
  open.current = openPerson;
  const searching = openPerson !== undefined;
  useEffect(() => {
    if (!searching || query.length < 2) {
      setPeople((current) => (current.length === 0 ? current : []));
      return;
    }
    let current = true;
    const timer = setTimeout(() => {
      invoke<{ people?: PersonSummary[] }>("search", { query, limit: PEOPLE_LIMIT }).then(
        (reply) => current && setPeople(personEntries(reply?.people ?? [], (id) => open.current?.(id))),
        () => current && setPeople([]),
      );
    }, PEOPLE_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [query, searching]);
  return people;
}

// The next enabled row from `from` in `step`'s direction, wrapping; `from` when there is none.
export function nextEnabled(entries: readonly PaletteEntry[], from: number, step: 1 | -1): number {
  for (let moved = 1; moved <= entries.length; moved += 1) {
    const index = (((from + step * moved) % entries.length) + entries.length) % entries.length;
    if (!entries[index].disabled) return index;
  }
  return from;
}

// The list draws only the rows near its viewport, so a keystroke costs the same with five hundred
// entries as with twenty. Every row and heading has a fixed height, so where each one sits follows
// from the entries alone.
const ROW_HEIGHT = 32;
const GROUP_HEIGHT = 28;
const LIST_PADDING = 4;
// The list is never taller than this, and is drawn at this height until it has been measured.
const LIST_MAX_HEIGHT = 500;
const OVERSCAN = 6;

interface PaletteLayout {
  // Where each entry's block (its heading, when it starts a group, then its row) begins.
  tops: number[];
  headings: boolean[];
  height: number;
}

function paletteLayout(entries: readonly PaletteEntry[]): PaletteLayout {
  const tops: number[] = [];
  const headings: boolean[] = [];
  let top = LIST_PADDING;
  entries.forEach((row, index) => {
    const heading = index === 0 || entries[index - 1].group !== row.group;
    tops.push(top);
    headings.push(heading);
    top += (heading ? GROUP_HEIGHT : 0) + ROW_HEIGHT;
  });
  return { tops, headings, height: top + LIST_PADDING };
}

function rowTop(layout: PaletteLayout, index: number): number {
  return layout.tops[index] + (layout.headings[index] ? GROUP_HEIGHT : 0);
}

// The first entry whose block ends below `offset`.
function firstBelow(layout: PaletteLayout, offset: number): number {
  let low = 0;
  let high = layout.tops.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (rowTop(layout, middle) + ROW_HEIGHT <= offset) low = middle + 1;
    else high = middle;
  }
  return low;
}

// The entries that meet the viewport, widened by the overscan (none for an empty list).
function paletteRange(layout: PaletteLayout, scrollTop: number, height: number): { first: number; last: number } {
  const count = layout.tops.length;
  if (count === 0) return { first: 0, last: -1 };
  const top = Math.max(0, scrollTop);
  const first = Math.min(firstBelow(layout, top), count - 1);
  const last = Math.min(firstBelow(layout, top + height), count - 1);
  return { first: Math.max(0, first - OVERSCAN), last: Math.min(count - 1, last + OVERSCAN) };
}

// The scroll offset that brings the row fully into view by the nearest edge; going up, its
// heading comes along so that the group stays named.
function revealed(layout: PaletteLayout, index: number, scrollTop: number, height: number): number {
  const top = rowTop(layout, index);
  if (top < scrollTop) return index === 0 ? 0 : layout.tops[index];
  if (top + ROW_HEIGHT > scrollTop + height) return top + ROW_HEIGHT - height;
  return scrollTop;
}

export function CommandPalette({
  menus,
  commands,
  runCommand,
  openPerson,
  onClose,
}: {
  menus: readonly AppMenu[];
  commands: CommandTable;
  runCommand: (id: string) => void;
  openPerson?: (id: number) => void;
  onClose: () => void;
}) {
  const dialog = useModalDialog(onClose);
  const list = useRef<HTMLDivElement>(null);
  // The list's scroll offset, followed from its scroll events, and its height.
  const [scrollTop, setScrollTop] = useState(0);
  const height = useElementHeight(list, LIST_MAX_HEIGHT);
  const listId = useId();
  const [query, setQuery] = useState("");
  const [active, setActive] = useState(0);

  const entries = useMemo(() => padEntries(paletteEntries(menus, commands, runCommand), testPaddingTotal()), [menus, commands, runCommand]);
  const trimmed = query.trim();
  const people = usePeopleSearch(trimmed, openPerson);
  const shown = useMemo(() => filterEntries(entries, trimmed, people), [entries, trimmed, people]);

  const layout = useMemo(() => paletteLayout(shown), [shown]);

  useEffect(() => setActive(0), [people]);

  // Before the frame is painted, so the active row is never drawn out of view. The offset is the
  // one the scroll events gave, so a keystroke that leaves the view alone reads no layout.
  // Scrolling by the user leaves the active row where it is.
  const scrolled = useRef(scrollTop);
  scrolled.current = scrollTop;
  useLayoutEffect(() => {
    const element = list.current;
    if (!element || active >= shown.length) return;
    const next = revealed(layout, active, scrolled.current, height);
    if (next === scrolled.current) return;
    element.scrollTop = next;
    setScrollTop(element.scrollTop);
  }, [active, layout, height, shown.length, setScrollTop]);

  const latest = useRef({ shown, onClose });
  latest.current = { shown, onClose };
  // Stable, so that a keystroke redraws only the rows whose place or state changed. The action
  // runs once the palette is gone, so a dialog it opens opens over the window.
  const choose = useCallback((index: number) => {
    const chosen = latest.current.shown[index];
    if (!chosen || chosen.disabled) return;
    if (dialog.current?.open) dialog.current.close();
    latest.current.onClose();
    setTimeout(chosen.run, 0);
  }, [dialog]);
  const point = useCallback((index: number) => {
    if (!latest.current.shown[index]?.disabled) setActive(index);
  }, []);

  const onKey = (event: KeyboardEvent) => {
    if (shown.length === 0) return;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      setActive((current) => nextEnabled(shown, current, event.key === "ArrowDown" ? 1 : -1));
    } else if (event.ctrlKey && (event.key === "Home" || event.key === "End")) {
      event.preventDefault();
      setActive(event.key === "Home" ? 0 : shown.length - 1);
    } else if (event.key === "Enter") {
      event.preventDefault();
      choose(active);
    }
  };

  const optionId = (index: number) => `${listId}-${index}`;

  return (
    <dialog
      ref={dialog}
      className="command-palette"
      aria-label="Command palette"
      onClick={(event) => event.target === dialog.current && onClose()}
    >
      <div className="command-palette-search">
        <input
          type="text"
          role="combobox"
          aria-controls={listId}
          aria-expanded="true"
          aria-autocomplete="list"
          aria-activedescendant={shown.length > 0 ? optionId(active) : undefined}
          autoFocus
          placeholder="Find a person, a place to go, or a command"
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setActive(0);
          }}
          onKeyDown={onKey}
        />
        <kbd className="m-kbd">Esc</kbd>
      </div>
      <div
        ref={list}
        id={listId}
        role="listbox"
        aria-label="Commands"
        className="command-palette-list"
        onScroll={(event) => setScrollTop(event.currentTarget.scrollTop)}
      >
        {shown.length === 0 ? (
          <p className="command-palette-empty">{`Nothing matches “${trimmed}”.`}</p>
        ) : (
          <div className="command-palette-body" style={{ height: layout.height }}>
            {drawnIndices(paletteRange(layout, scrollTop, height), active, shown.length).map((index) => (
              <PaletteRow
                key={shown[index].key}
                row={shown[index]}
                index={index}
                count={shown.length}
                id={optionId(index)}
                top={layout.tops[index]}
                heading={layout.headings[index]}
                selected={index === active}
                onPoint={point}
                onChoose={choose}
              />
            ))}
          </div>
        )}
      </div>
    </dialog>
  );
}

// The rows in range, and the active row wherever it is, so that the input's active descendant
// always names a row in the page.
function drawnIndices(range: { first: number; last: number }, active: number, count: number): number[] {
  const indices = Array.from({ length: range.last - range.first + 1 }, (_, offset) => range.first + offset);
  if (active < count && (active < range.first || active > range.last)) indices.push(active);
  return indices;
}

const PaletteRow = memo(function PaletteRow({
  row,
  index,
  count,
  id,
  top,
  heading,
  selected,
  onPoint,
  onChoose,
}: {
  row: PaletteEntry;
  index: number;
  count: number;
  id: string;
  top: number;
  heading: boolean;
  selected: boolean;
  onPoint: (index: number) => void;
  onChoose: (index: number) => void;
}) {
  const person = row.key.startsWith("person:");
  return (
    <>
      {heading && (
        <div className="command-palette-group" role="presentation" style={{ top, height: GROUP_HEIGHT }}>
          {row.group}
        </div>
      )}
      <div
        id={id}
        role="option"
        data-index={index}
        aria-posinset={index + 1}
        aria-setsize={count}
        aria-selected={selected}
        aria-disabled={row.disabled || undefined}
        className={classes("command-palette-row", selected && "active", row.disabled && "disabled", person && "person")}
        style={{ top: heading ? top + GROUP_HEIGHT : top, height: ROW_HEIGHT }}
        onPointerMove={() => onPoint(index)}
        onClick={() => onChoose(index)}
      >
        <span className="command-palette-label">{row.label}</span>
        {row.disabled ? (
          <span className="command-palette-unavailable">Unavailable</span>
        ) : person ? (
          row.hint && <span className="command-palette-span m-num">{row.hint}</span>
        ) : (
          row.hint && <kbd className="m-kbd">{row.hint}</kbd>
        )}
      </div>
    </>
  );
});
