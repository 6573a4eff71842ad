// A field for a file's path, with Browse… for the program's file dialog.
import { useState, type ReactNode } from "react";
import { failureText, invoke } from "../backend/bridge";
import { Field } from "./Field";
import { Notice } from "./Notice";

export function PathField({
  label,
  hint,
  value,
  onChange,
  kind,
  save = false,
  autoFocus,
}: {
  label: string;
  hint?: ReactNode;
  value: string;
  onChange: (path: string) => void;
  kind: string;
  save?: boolean;
  autoFocus?: boolean;
}) {
  const [choosing, setChoosing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const browse = async () => {
    setChoosing(true);
    setError(null);
    try {
      const path = await invoke<string | null>("choose_path", { kind, save });
      if (path) onChange(path);
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      setChoosing(false);
    }
  };
  return (
    <>
      <Field label={label} hint={hint}>
        <span className="path-field">
          <input type="text" required value={value} autoFocus={autoFocus} onChange={(event) => onChange(event.target.value)} />
          <button type="button" aria-label={`Browse for ${label}`} disabled={choosing} onClick={() => void browse()}>
            Browse…
          </button>
        </span>
      </Field>
      <Notice error={error} />
    </>
  );
}
