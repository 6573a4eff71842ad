// The Home Person dialog: a person chosen from the tree's people becomes the tree's home person,
// stored as a setting of the tree.
import { useState } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import type { LoadedPerson, PersonSummary } from "../backend/records";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { classes } from "../controls/look";
import { selectedPersonName } from "../format/personNames";

export interface HomePersonDialogProps {
  // The home person as the tree has it now, preselected.
  currentId: number | null;
  onClose: () => void;
  onSaved: () => void;
}

const LIMIT = 50;

function unnamed(name: string | undefined): string {
  return name || "(unnamed)";
}

export function HomePersonDialog({ currentId, onClose, onSaved }: HomePersonDialogProps) {
  const [query, setQuery] = useState("");
  const [picked, setPicked] = useState<{ id: number; name: string } | null>(null);
  const current = useCommandQuery<LoadedPerson>("get_person", { id: currentId }, 0, currentId !== null);
  const chosen = picked ?? (currentId !== null ? { id: currentId, name: unnamed(current.data ? selectedPersonName(current.data) : `Person #${currentId}`) } : null);
  const people = useCommandQuery<PersonSummary[]>("list_persons", { query: query.trim(), limit: LIMIT }, 0, query.trim() !== "");
  const action = useCommandAction();
  const save = () =>
    void action.run(async () => {
      if (!chosen) return;
      await invoke("ui_setting_set", { name: "home_person", value: String(chosen.id) });
      onSaved();
      onClose();
    });
  const footer = (
    <div className="dialog-actions">
      <button type="button" className="primary" disabled={!chosen || action.busy} onClick={save}>
        OK
      </button>
      <button type="button" onClick={onClose}>
        Cancel
      </button>
    </div>
  );
  return (
    <DialogFrame title="Home Person" onClose={onClose} size="narrow" footer={footer}>
      <Notice error={action.error ?? people.error} onDismiss={action.clearError} />
      <label className="field">
        <span className="field-label">Home person</span>
        <input type="search" data-autofocus value={query} placeholder={chosen?.name ?? "Type a name"} onChange={(event) => setQuery(event.target.value)} />
      </label>
      <p className="m-meta" aria-live="polite">
        {chosen ? chosen.name : "No one chosen yet."}
      </p>
      <ul className="plan-list plan-picker" aria-label="People">
        {(people.data ?? []).map((person) => (
          <li key={person.id}>
            <button
              type="button"
              className={classes("m-link-btn", chosen?.id === person.id && "selected")}
              aria-pressed={chosen?.id === person.id}
              onClick={() => setPicked({ id: person.id, name: unnamed(person.display_name) })}
            >
              {unnamed(person.display_name)}
              {person.birth ? ` — b. ${person.birth}` : ""}
            </button>
          </li>
        ))}
      </ul>
    </DialogFrame>
  );
}
