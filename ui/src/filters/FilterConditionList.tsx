// The filter editor's conditions in their order of evaluation, each told by the description its
// evaluation gave; they can be dragged to another place, moved up, edited or removed.
import { useState } from "react";
import type { FilterCondition } from "../backend/records";

export interface FilterConditionListProps {
  conditions: FilterCondition[];
  descriptions: readonly string[];
  onChange: (conditions: FilterCondition[]) => void;
  onEdit: (at: number) => void;
}

// The list with the condition at `from` put at `to`.
export function moved<T>(list: readonly T[], from: number, to: number): T[] {
  const next = [...list];
  const [item] = next.splice(from, 1);
  next.splice(to, 0, item);
  return next;
}

export function FilterConditionList({ conditions, descriptions, onChange, onEdit }: FilterConditionListProps) {
  const [shown, setShown] = useState(true);
  const [dragged, setDragged] = useState<number | null>(null);
  return (
    <section className="filter-conditions">
      <button type="button" className="m-link-btn" onClick={() => setShown(!shown)}>
        {shown ? "Hide filter conditions" : "Show filter conditions"}
      </button>
      {shown && (
        <ol aria-label="Filter conditions">
          {conditions.map((condition, at) => (
            <li
              key={at}
              draggable
              onDragStart={() => setDragged(at)}
              onDragOver={(event) => event.preventDefault()}
              onDrop={() => {
                if (dragged !== null && dragged !== at) onChange(moved(conditions, dragged, at));
                setDragged(null);
              }}
            >
              <span className="filter-condition-text">{descriptions[at] ?? "…"}</span>
              <button type="button" disabled={at === 0} aria-label={`Move up condition ${at + 1}`} onClick={() => onChange(moved(conditions, at, at - 1))}>
                ↑
              </button>
              {(condition.kind === "ancestors" || condition.kind === "criteria") && (
                <button type="button" aria-label={`Edit condition ${at + 1}`} onClick={() => onEdit(at)}>
                  Edit
                </button>
              )}
              <button type="button" aria-label={`Remove condition ${at + 1}`} onClick={() => onChange(conditions.filter((_, index) => index !== at))}>
                Remove
              </button>
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}
