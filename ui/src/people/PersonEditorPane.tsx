// The quick editor of the chosen person: the name on one line, saved on Enter or on leaving the
// field (Escape puts the old name back), and the sex, saved as it is chosen; the age, the
// relationship to the home person and the Options menu.
import { useEffect, useRef, useState } from "react";
import { invoke, useCommandAction } from "../backend/bridge";
import { useModernLook } from "../controls/look";
import { Notice } from "../controls/Notice";
import { PopupMenu } from "../controls/PopupMenu";
import { SEXES, storedIdentity, type Identity } from "../records/IdentityForm";
import type { PersonRecord } from "../records/model";
import { personAge } from "./personAge";
import { optionsEntries, type PersonCommands } from "./personMenus";
import { QuickEvents, type QuickEventsView } from "./QuickEvents";
import { readTypedName, withTypedName } from "./quickName";

export interface PersonEditorPaneProps {
  person: PersonRecord;
  disabled?: boolean;
  onChanged: () => void;
  // The Options menu's work; without it there is no menu.
  commands?: PersonCommands;
  // "Son of Carl Berg", or null.
  relation?: string | null;
  // The events the customised view lists; without it, none.
  events?: QuickEventsView;
}

function currentName(person: PersonRecord) {
  const names = person.names ?? [];
  const name = names.find((each) => each.preferred) ?? names[0];
  return { given: name?.given ?? "", surname: name?.surname ?? "" };
}

const lineOf = (name: { given: string; surname: string }) => [name.given, name.surname].filter(Boolean).join(" ");

export function PersonEditorPane({ person, disabled, onChanged, commands, relation, events }: PersonEditorPaneProps) {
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
  const age = personAge(person, new Date().getFullYear());
  // The classic look names the relation in the facts panel's banner beside the editor.
  const shownRelation = useModernLook() ? relation : null;
  return (
    <section className="person-editor-pane" aria-label="Quick editor">
      {commands && (
        <div className="person-editor-options">
          <PopupMenu content="Options" ariaLabel="Options" align="right" entries={optionsEntries(commands, Boolean(disabled))} />
        </div>
      )}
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
      {age !== null && <span className="person-editor-age">{`Age ${age}`}</span>}
      {shownRelation && (
        <p className="person-relation" title="Relationship to the home person">
          {shownRelation}
        </p>
      )}
      {events && <QuickEvents person={person} view={events} />}
      <Notice error={action.error} onDismiss={action.clearError} />
    </section>
  );
}
