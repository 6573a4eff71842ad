// The quick editor of the chosen person: the name on one line, saved on Enter or on leaving the
// field (Escape puts the old name back), and the sex, saved as it is chosen.
import { useEffect, useRef, useState } from "react";
import { invoke, useCommandAction } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import { SEXES, storedIdentity, type Identity } from "../records/IdentityForm";
import type { PersonRecord } from "../records/model";
import { readTypedName, withTypedName } from "./quickName";

export interface PersonEditorPaneProps {
  person: PersonRecord;
  disabled?: boolean;
  onChanged: () => void;
}

function currentName(person: PersonRecord) {
  const names = person.names ?? [];
  const name = names.find((each) => each.preferred) ?? names[0];
  return { given: name?.given ?? "", surname: name?.surname ?? "" };
}

const lineOf = (name: { given: string; surname: string }) => [name.given, name.surname].filter(Boolean).join(" ");

export function PersonEditorPane({ person, disabled, onChanged }: PersonEditorPaneProps) {
  const current = currentName(person);
  const [typed, setTyped] = useState(lineOf(current));
  const action = useCommandAction(onChanged);
  const shownLine = lineOf(current);
  // The line being saved: Enter disables the field, and the blur that follows sends nothing more.
  const sent = useRef<string | null>(null);
  useEffect(() => {
    sent.current = null;
    setTyped(shownLine);
  }, [person.id, shownLine]);

  const save = (input: Identity) => void action.run(() => invoke("save_person", { id: person.id, input }));
  const commit = () => {
    if (sent.current === typed) return;
    const read = readTypedName(typed, current);
    if (read === null) {
      setTyped(shownLine);
      return;
    }
    sent.current = typed;
    save(withTypedName(storedIdentity(person), read));
  };
  const identity = storedIdentity(person);
  return (
    <section className="person-editor-pane" aria-label="Quick editor">
      <input
        type="text"
        aria-label="Person name"
        value={typed}
        disabled={disabled || action.busy}
        onChange={(event) => setTyped(event.currentTarget.value)}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            commit();
          } else if (event.key === "Escape") {
            event.preventDefault();
            setTyped(shownLine);
          }
        }}
      />
      <select aria-label="Person sex" value={identity.sex} disabled={disabled || action.busy} onChange={(event) => save({ ...identity, sex: event.currentTarget.value })}>
        {SEXES.map((sex) => (
          <option key={sex} value={sex}>
            {sex}
          </option>
        ))}
      </select>
      <Notice error={action.error} onDismiss={action.clearError} />
    </section>
  );
}
