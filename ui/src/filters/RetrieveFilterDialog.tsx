// The Retrieve Filter dialog: a saved filter whose conditions join the ones being edited.
import { useState } from "react";
import type { SmartFilter } from "../backend/records";
import { DialogFrame } from "../controls/DialogFrame";
import { DialogButtons } from "./dialogParts";

export function RetrieveFilterDialog({ filters, onClose, onRetrieve }: { filters: readonly SmartFilter[]; onClose: () => void; onRetrieve: (filter: SmartFilter) => void }) {
  const [chosen, setChosen] = useState(0);
  const retrieve = (index: number) => {
    const filter = filters[index];
    if (filter) onRetrieve(filter);
  };
  return (
    <DialogFrame title="Retrieve Filter" onClose={onClose} size="narrow" footer={<DialogButtons ok="Retrieve" okDisabled={filters.length === 0} onOk={() => retrieve(chosen)} onCancel={onClose} />}>
      <select size={8} aria-label="Saved filters" className="filter-names" data-autofocus value={String(chosen)} onChange={(event) => setChosen(Number(event.currentTarget.value))}>
        {filters.map((filter, index) => (
          <option key={filter.id} value={String(index)} onDoubleClick={() => retrieve(index)}>
            {filter.name}
          </option>
        ))}
      </select>
    </DialogFrame>
  );
}
