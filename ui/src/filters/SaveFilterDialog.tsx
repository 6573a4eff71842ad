// The Save Filter dialog: a name and colour for the conditions being saved, asking before it
// writes over a filter of the same name.
import { useState } from "react";
import type { FilterColor, FilterCondition, SmartFilter } from "../backend/records";
import { DialogFrame } from "../controls/DialogFrame";
import { formatCount } from "../format/counts";
import { ColorSelect, DialogButtons } from "./dialogParts";
import { namedFilter, saveRequest, type SaveRequest } from "./filterLists";

export interface SaveFilterDialogProps {
  saved: readonly SmartFilter[];
  conditions: FilterCondition[];
  count: number;
  onClose: () => void;
  // Sends the list; true once it is saved.
  onSave: (request: SaveRequest, name: string) => Promise<boolean>;
}

export function SaveFilterDialog({ saved, conditions, count, onClose, onSave }: SaveFilterDialogProps) {
  const [name, setName] = useState("Untitled");
  const [color, setColor] = useState<FilterColor | null>(null);
  const [busy, setBusy] = useState(false);
  const trimmed = name.trim();
  const save = async () => {
    const taken = namedFilter(saved, trimmed);
    if (taken && !globalThis.confirm(`A smart filter with the name ${trimmed} already exists. Do you want to overwrite it?`)) return;
    setBusy(true);
    const done = await onSave(saveRequest(saved, trimmed, color, conditions), trimmed);
    setBusy(false);
    if (done) onClose();
  };
  return (
    <DialogFrame title="Save Filter" onClose={onClose} size="narrow" footer={<DialogButtons ok="Save" okDisabled={trimmed === "" || busy} onOk={() => void save()} onCancel={onClose} />}>
      <label className="field">
        <span className="field-label">Name:</span>
        <input data-autofocus value={name} onFocus={(event) => event.currentTarget.select()} onChange={(event) => setName(event.currentTarget.value)} />
      </label>
      <ColorSelect value={color} onChange={setColor} />
      <p>
        Individuals included in filter: <span className="filter-count">{formatCount(count)}</span>
      </p>
    </DialogFrame>
  );
}
