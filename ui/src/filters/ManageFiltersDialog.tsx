// The Manage Filters dialog: renames, recolours, duplicates and deletes saved filters on a copy
// of the list, and sends the whole list once, on OK, under one undo label.
import { useState } from "react";
import { failureText, useCommandQuery } from "../backend/bridge";
import type { FilterEvaluation, SmartFilter } from "../backend/records";
import { DialogFrame } from "../controls/DialogFrame";
import { formatCount } from "../format/counts";
import { Notice } from "../controls/Notice";
import { colorSwatch } from "../format/filterColors";
import { classes } from "../controls/look";
import { ColorSelect, DialogButtons } from "./dialogParts";
import { duplicateName, manageLabel, nextTemporaryId, sameFilters } from "./filterLists";

export interface ManageFiltersDialogProps {
  saved: readonly SmartFilter[];
  onClose: () => void;
  // Sends the list; throws the failure.
  send: (list: SmartFilter[], label: string) => Promise<SmartFilter[]>;
}

function FilterCount({ filter }: { filter: SmartFilter }) {
  const evaluation = useCommandQuery<FilterEvaluation>("evaluate_person_filter", { conditions: filter.conditions }, 0, filter.conditions.length > 0);
  const count = filter.conditions.length === 0 ? "0" : evaluation.data ? formatCount(evaluation.data.ids.length) : evaluation.error ? "—" : "…";
  return (
    <p>
      People: <span className="filter-count">{count}</span> Individuals
    </p>
  );
}

export function ManageFiltersDialog({ saved, onClose, send }: ManageFiltersDialogProps) {
  const [edited, setEdited] = useState<SmartFilter[]>(() => saved.map((filter) => ({ ...filter })));
  const [at, setAt] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const chosen = edited[at] as SmartFilter | undefined;
  const change = (patch: Partial<SmartFilter>) => setEdited((list) => list.map((filter, index) => (index === at ? { ...filter, ...patch } : filter)));
  const remove = () => {
    const next = edited.filter((_, index) => index !== at);
    setEdited(next);
    setAt(Math.min(at, next.length - 1));
  };
  const duplicate = () => {
    if (!chosen) return;
    setEdited([...edited, { ...chosen, id: nextTemporaryId(edited), name: duplicateName(chosen.name, edited) }]);
    setAt(edited.length);
  };
  const ok = async () => {
    if (sameFilters(saved, edited)) return onClose();
    setBusy(true);
    setError(null);
    try {
      await send(edited, manageLabel(saved, edited));
      onClose();
    } catch (failure) {
      setError(failureText(failure));
      setBusy(false);
    }
  };
  const blank = edited.some((filter) => filter.name.trim() === "");
  return (
    <DialogFrame title="Manage Filters" onClose={onClose} footer={<DialogButtons ok="OK" okDisabled={busy || blank} onOk={() => void ok()} onCancel={onClose} />}>
      <Notice error={error} onDismiss={() => setError(null)} />
      {edited.length === 0 ? (
        <p>No smart filters.</p>
      ) : (
        <div className="filter-manage">
          <ul className="filter-manage-list" aria-label="Smart filters">
            {edited.map((filter, index) => (
              <li key={filter.id}>
                <button type="button" className={classes(index === at && "selected")} aria-pressed={index === at} onClick={() => setAt(index)}>
                  <span className="filter-dot" style={{ background: filter.color ? colorSwatch(filter.color) : "transparent" }} />
                  {filter.name}
                </button>
              </li>
            ))}
          </ul>
          {chosen && (
            <div className="filter-manage-detail">
              <label className="field">
                <span className="field-label">Name:</span>
                <input value={chosen.name} onChange={(event) => change({ name: event.currentTarget.value })} />
              </label>
              <ColorSelect value={chosen.color} onChange={(color) => change({ color })} />
              <FilterCount filter={chosen} />
            </div>
          )}
        </div>
      )}
      <div className="dialog-actions">
        <button type="button" disabled={!chosen} onClick={remove}>
          Delete
        </button>
        <button type="button" disabled={!chosen} onClick={duplicate}>
          Duplicate
        </button>
      </div>
    </DialogFrame>
  );
}
