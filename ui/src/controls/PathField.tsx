// A field for a file's path, with Browse… for the program's file dialog (or the caller's own
// request, such as the tree dialog's).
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
  choose,
  error: shownError,
}: {
  label: string;
  hint?: ReactNode;
  value: string;
  onChange: (path: string) => void;
  kind: string;
  save?: boolean;
  autoFocus?: boolean;
  choose?: () => Promise<string | null>;
  // A failure of the caller's about this field, shown under it.
  error?: string | null;
}) {
  const [choosing, setChoosing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const browse = async () => {
    setChoosing(true);
    setError(null);
    try {
      const path = await (choose ? choose() : invoke<string | null>("choose_path", { kind, save }));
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
          <input type="text" required value={value} autoFocus={autoFocus} data-autofocus={autoFocus || undefined} onChange={(event) => onChange(event.target.value)} />
          <button type="button" aria-label={`Browse for ${label}`} disabled={choosing} onClick={() => void browse()}>
            Browse…
          </button>
        </span>
      </Field>
      <Notice error={error ?? shownError} />
    </>
  );
}
