// Adds a person with no link to anyone: a name typed as "given names surname", the sex, the
// birth and death, and a research note.
import { useState } from "react";
import type { LoadedPerson } from "../../backend/records";
import { invoke, sexCode, useCommandAction } from "../../backend/bridge";
import { DialogFrame } from "../../controls/DialogFrame";
import { Notice } from "../../controls/Notice";
import { DateField } from "../../records/DateField";
import { SEXES } from "../../records/IdentityForm";
import { PlaceField } from "../../records/PlaceField";
import { CancelAnd } from "./DialogButtons";
import "./dialogs.css";

export interface AddPersonDialogProps {
  role: "unrelated";
  personDetail: LoadedPerson | null;
  onClose: () => void;
  onChanged: () => void;
  onCreated: (id: number) => void;
}

// The last of several words is the surname; a single word is a given name.
export function splitTypedName(typed: string): { given: string; surname: string } {
  const words = typed.trim().split(/\s+/).filter(Boolean);
  if (words.length < 2) return { given: words[0] ?? "", surname: "" };
  return { given: words.slice(0, -1).join(" "), surname: words[words.length - 1] };
}

const trimmedOrNull = (text: string) => (text.trim() === "" ? null : text.trim());

const EMPTY = { name: "", sex: "Unknown", birthDate: "", birthPlace: "", deathDate: "", deathPlace: "", note: "" };

export function AddPersonDialog({ onClose, onChanged, onCreated }: AddPersonDialogProps) {
  const [form, setForm] = useState(EMPTY);
  const [blank, setBlank] = useState(false);
  const action = useCommandAction();
  const set = (key: keyof typeof EMPTY) => (value: string) => setForm((before) => ({ ...before, [key]: value }));

  const create = () => {
    if (form.name.trim() === "") {
      setBlank(true);
      return;
    }
    const { given, surname } = splitTypedName(form.name);
    const args = {
      given,
      surname,
      sex: sexCode(form.sex),
      birthDate: trimmedOrNull(form.birthDate),
      birthPlace: trimmedOrNull(form.birthPlace),
      deathDate: trimmedOrNull(form.deathDate),
      deathPlace: trimmedOrNull(form.deathPlace),
      note: trimmedOrNull(form.note),
    };
    void action.run(async () => {
      const id = await invoke<number>("create_person", args);
      onChanged();
      onCreated(id);
    });
  };
  return (
    <DialogFrame title="Add Person" onClose={onClose} footer={<CancelAnd label="OK" disabled={form.name.trim() === "" || action.busy} onCancel={onClose} onAction={create} />}>
      <div className="add-person-form">
        <label>
          Name (given surname)
          <input
            data-autofocus
            value={form.name}
            onChange={(event) => set("name")(event.currentTarget.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") create();
            }}
          />
        </label>
        <label>
          Sex
          <select value={form.sex} onChange={(event) => set("sex")(event.currentTarget.value)}>
            {SEXES.map((sex) => (
              <option key={sex} value={sex}>
                {sex}
              </option>
            ))}
          </select>
        </label>
        <label>
          Birth date
          <DateField label="Birth date" value={form.birthDate} onChange={set("birthDate")} />
        </label>
        <label>
          Birth place
          <PlaceField label="Birth place" value={form.birthPlace} onChange={set("birthPlace")} />
        </label>
        <label>
          Death date
          <DateField label="Death date" value={form.deathDate} onChange={set("deathDate")} />
        </label>
        <label>
          Death place
          <PlaceField label="Death place" value={form.deathPlace} onChange={set("deathPlace")} />
        </label>
        <label>
          Research note
          <textarea value={form.note} onChange={(event) => set("note")(event.currentTarget.value)} />
        </label>
      </div>
      <Notice error={blank && form.name.trim() === "" ? "Enter a name." : action.error} onDismiss={action.clearError} />
    </DialogFrame>
  );
}
