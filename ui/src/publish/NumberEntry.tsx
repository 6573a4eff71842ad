// A number field that keeps what is typed: the option takes the rounded, clamped value at once,
// and the field shows that value when it is left or Enter is pressed.
import { useEffect, useState } from "react";
import { settleNumberEntry, type NumberRange } from "./reportOptions";

export function NumberEntry({ label, value, range, step, onChange }: { label: string; value: number; range: NumberRange; step?: number; onChange: (value: number) => void }) {
  const [typed, setTyped] = useState(String(value));
  const [editing, setEditing] = useState(false);
  useEffect(() => {
    if (!editing) setTyped(String(value));
  }, [value, editing]);
  const settle = () => {
    setEditing(false);
    setTyped(String(value));
  };
  return (
    <label className="field">
      <span className="field-label">{label}</span>
      <input
        type="number"
        value={typed}
        min={range.min}
        max={range.max}
        step={step ?? (range.whole ? 1 : "any")}
        onChange={(event) => {
          setEditing(true);
          setTyped(event.target.value);
          const next = settleNumberEntry(event.target.value, range, value);
          if (next !== value) onChange(next);
        }}
        onBlur={settle}
        onKeyDown={(event) => event.key === "Enter" && settle()}
      />
    </label>
  );
}
