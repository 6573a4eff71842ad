// The suggestion list under a text field: asked for a while after the last change, only the
// newest answer shown, and worked from the field by keys (Arrow Down enters the list, the arrows
// move, Enter picks, Escape closes) while the focus stays in the field.
import { useCallback, useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { RequestSequence } from "../controls/RequestSequence";

// How long after the last change a field asks for suggestions.
export const SUGGEST_DELAY_MS = 180;

export interface Suggestions<T> {
  items: T[];
  open: boolean;
  active: number;
  listId: string;
  // Asks for suggestions of `text` after the delay, or drops them when `fetch` gives none.
  schedule: (text: string) => void;
  close: () => void;
  // Handles the list's keys; true when the key was the list's.
  onKey: (event: KeyboardEvent, pick: (item: T) => void) => boolean;
}

export function useSuggestions<T>(fetch: (text: string) => Promise<T[]> | null): Suggestions<T> {
  const [items, setItems] = useState<T[]>([]);
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(-1);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const sequence = useRef(new RequestSequence());
  const latestFetch = useRef(fetch);
  latestFetch.current = fetch;
  const listId = useId();

  const stop = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  }, []);
  useEffect(() => stop, [stop]);

  const close = useCallback(() => {
    stop();
    sequence.current.begin();
    setOpen(false);
    setActive(-1);
  }, [stop]);

  const schedule = useCallback(
    (text: string) => {
      stop();
      const request = sequence.current.begin();
      timer.current = setTimeout(() => {
        timer.current = null;
        const asked = latestFetch.current(text);
        if (!asked) {
          setItems([]);
          return;
        }
        asked.then(
          (found) => {
            if (sequence.current.superseded(request)) return;
            setItems(found);
            setActive(-1);
            setOpen(found.length > 0);
          },
          () => {
            if (!sequence.current.superseded(request)) setItems([]);
          },
        );
      }, SUGGEST_DELAY_MS);
    },
    [stop],
  );

  const onKey = (event: KeyboardEvent, pick: (item: T) => void): boolean => {
    const shown = open && items.length > 0;
    if (!shown) return false;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const step = event.key === "ArrowDown" ? 1 : -1;
      setActive((at) => Math.min(items.length - 1, Math.max(0, at + step)));
      return true;
    }
    if (event.key === "Enter" && active >= 0) {
      event.preventDefault();
      pick(items[active]);
      return true;
    }
    return false;
  };

  return { items, open: open && items.length > 0, active, listId, schedule, close, onKey };
}

export function optionId(listId: string, index: number): string {
  return `${listId}-${index}`;
}

// The list itself, drawn under the field.
export function SuggestionList<T>({
  state,
  label,
  render,
  onPick,
}: {
  state: Suggestions<T>;
  label: string;
  render: (item: T) => ReactNode;
  onPick: (item: T) => void;
}) {
  if (!state.open) return null;
  return (
    <ul className="suggestion-list" role="listbox" id={state.listId} aria-label={label}>
      {state.items.map((item, index) => (
        <li
          key={index}
          id={optionId(state.listId, index)}
          role="option"
          aria-selected={index === state.active}
          className={index === state.active ? "active" : undefined}
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => onPick(item)}
        >
          {render(item)}
        </li>
      ))}
    </ul>
  );
}
