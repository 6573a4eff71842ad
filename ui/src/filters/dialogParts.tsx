// Pieces the filter dialogs share: the row of buttons under a dialog and the colour choice.
import type { ReactNode } from "react";
import type { FilterColor } from "../backend/records";
import { FILTER_COLORS } from "../format/filterColors";

export function DialogButtons({ ok, okDisabled, onOk, onCancel }: { ok: string; okDisabled?: boolean; onOk: () => void; onCancel: () => void }) {
  return (
    <div className="dialog-actions">
      <button type="button" className="primary" disabled={okDisabled} onClick={onOk}>
        {ok}
      </button>
      <button type="button" onClick={onCancel}>
        Cancel
      </button>
    </div>
  );
}

export function ColorSelect({ value, onChange, label = "Color:" }: { value: FilterColor | null; onChange: (color: FilterColor | null) => void; label?: ReactNode }) {
  return (
    <label className="field">
      <span className="field-label">{label}</span>
      <select value={value ?? ""} onChange={(event) => onChange((event.currentTarget.value || null) as FilterColor | null)}>
        <option value="">No color</option>
        {FILTER_COLORS.map((choice) => (
          <option key={choice.key} value={choice.key}>
            {choice.label}
          </option>
        ))}
      </select>
    </label>
  );
}
