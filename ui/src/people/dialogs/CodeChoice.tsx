// A labelled list of stored codes, each shown by its name; `blank` heads it with an entry for
// no code.
export interface CodeChoiceProps {
  label: string;
  value: string;
  codes: readonly [code: string, name: string][];
  onChange: (value: string) => void;
  blank?: string;
}

export function CodeChoice({ label, value, codes, onChange, blank }: CodeChoiceProps) {
  return (
    <label>
      {label}
      <select value={value} onChange={(event) => onChange(event.currentTarget.value)}>
        {blank !== undefined && <option value="">{blank}</option>}
        {codes.map(([code, name]) => (
          <option key={code} value={code}>
            {name}
          </option>
        ))}
      </select>
    </label>
  );
}
