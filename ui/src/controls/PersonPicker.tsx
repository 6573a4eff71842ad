// A person chosen from a long list by typing: a combo box whose list shows the people whose
// label holds the typed words (or whose id is the typed number), a screenful at a time. A native
// list of a hundred thousand people costs the window seconds of layout each time it is drawn;
// this one puts at most `MATCH_LIMIT` rows in the page, and none while it is closed.
import { useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { classes } from "./look";
import "./PersonPicker.css";

export interface PersonChoice {
  id: number;
  label: string;
}

export const MATCH_LIMIT = 50;
export const NO_PERSON = "Select a person…";

export interface PersonPickerProps {
  label: string;
  people: readonly PersonChoice[];
  value: number | null;
  onChange: (id: number | null) => void;
  // What the empty field and the list's first entry say; "Select a person…" unless given.
  placeholder?: string;
}

interface Matches {
  // null stands for the list's first entry, "Select a person…", shown while nothing is typed.
  rows: (PersonChoice | null)[];
  more: number;
}

// The people a query finds, in the list's order: every word of it in the label, case aside; a
// number also finds the person of that id, first, however many labels hold its digits.
export function matchPeople(people: readonly PersonChoice[], folded: readonly string[], query: string, limit = MATCH_LIMIT): Matches {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length === 0) return { rows: [null, ...people.slice(0, limit)], more: Math.max(0, people.length - limit) };
  const id = /^\d+$/.test(query.trim()) ? Number(query.trim()) : null;
  const byId = people.find((person) => person.id === id);
  const rows: PersonChoice[] = byId ? [byId] : [];
  let found = rows.length;
  people.forEach((person, at) => {
    if (person === byId || !words.every((word) => folded[at].includes(word))) return;
    found += 1;
    if (rows.length < limit) rows.push(person);
  });
  return { rows, more: found - rows.length };
}

export function PersonPicker({ label, people, value, onChange, placeholder = NO_PERSON }: PersonPickerProps) {
  const listId = useId();
  const [query, setQuery] = useState<string | null>(null);
  const [cursor, setCursor] = useState(0);
  const list = useRef<HTMLUListElement>(null);
  const folded = useMemo(() => people.map((person) => person.label.toLowerCase()), [people]);
  const chosen = useMemo(() => people.find((person) => person.id === value) ?? null, [people, value]);
  const open = query !== null;
  const matches = useMemo(() => (open ? matchPeople(people, folded, query) : { rows: [], more: 0 }), [open, people, folded, query]);

  const close = () => {
    setQuery(null);
    setCursor(0);
  };
  const choose = (row: PersonChoice | null) => {
    close();
    if ((row?.id ?? null) !== value) onChange(row?.id ?? null);
  };
  const moveTo = (index: number) => {
    const next = Math.min(Math.max(index, 0), matches.rows.length - 1);
    setCursor(next);
    list.current?.children[next]?.scrollIntoView({ block: "nearest" });
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const keys: Record<string, () => void> = {
      ArrowDown: () => (open ? moveTo(cursor + 1) : setQuery("")),
      ArrowUp: () => open && moveTo(cursor - 1),
      Enter: () => open && matches.rows.length > 0 && choose(matches.rows[cursor]),
      Escape: () => open && close(),
    };
    const key = keys[event.key];
    if (!key || event.altKey || event.ctrlKey || event.metaKey || (event.key === "Escape" && !open)) return;
    event.preventDefault();
    event.stopPropagation();
    key();
  };

  return (
    <div className="person-picker">
      <input
        type="text"
        role="combobox"
        aria-label={label}
        aria-expanded={open}
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={open && matches.rows.length > 0 ? `${listId}-${cursor}` : undefined}
        placeholder={placeholder}
        autoComplete="off"
        spellCheck={false}
        value={query ?? chosen?.label ?? ""}
        onChange={(event) => {
          setQuery(event.target.value);
          setCursor(0);
        }}
        onFocus={(event) => event.target.select()}
        onClick={() => {
          if (!open) setQuery("");
        }}
        onBlur={close}
        onKeyDown={onKeyDown}
      />
      {open && (
        <div className="person-picker-popup">
          <ul ref={list} id={listId} role="listbox" aria-label={label}>
            {matches.rows.map((row, at) => (
              <li
                key={row?.id ?? "none"}
                id={`${listId}-${at}`}
                role="option"
                aria-selected={(row?.id ?? null) === value}
                data-person-id={row?.id ?? ""}
                className={classes(at === cursor && "cursor", row === null && "muted")}
                // The field keeps the focus, so that the list stays open until a row is chosen.
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => choose(row)}
              >
                {row?.label ?? placeholder}
              </li>
            ))}
          </ul>
          {matches.rows.length === 0 && <p className="hint">No person matches “{query}”.</p>}
          {matches.more > 0 && <p className="hint">{`${matches.more.toLocaleString("en-US")} more: type more of the name to narrow the list.`}</p>}
        </div>
      )}
    </div>
  );
}
