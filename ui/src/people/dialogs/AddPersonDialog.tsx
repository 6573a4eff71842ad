// Adds a person: with no link to anyone, a name typed as "given names surname", the sex, the
// birth and death, and a research note; in the other roles a relative of the selected person.
import { useState } from "react";
import type { LoadedPerson } from "../../backend/records";
import { invoke, useCommandAction } from "../../backend/bridge";
import { DialogFrame } from "../../controls/DialogFrame";
import { Notice } from "../../controls/Notice";
import type { PersonRecord } from "../../records/model";
import type { RelativeRole } from "../relatives";
import { AddRelativeForm } from "./AddRelativeForm";
import { CancelAnd } from "./DialogButtons";
import { createPersonArgs, EMPTY_LIFE, LifeFields } from "./LifeFields";
import "./dialogs.css";

export interface AddPersonDialogProps {
  role: "unrelated" | RelativeRole;
  personDetail: LoadedPerson | PersonRecord | null;
  // The couple shown for the person, a new child's other parent by default.
  couple?: number | null;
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

export function AddPersonDialog({ role, personDetail, couple = null, onClose, onChanged, onCreated }: AddPersonDialogProps) {
  if (role === "unrelated") return <UnrelatedPerson onClose={onClose} onChanged={onChanged} onCreated={onCreated} />;
  return <AddRelativeForm role={role} person={personDetail as PersonRecord | null} couple={couple} onClose={onClose} onChanged={onChanged} onCreated={onCreated} />;
}

function UnrelatedPerson({ onClose, onChanged, onCreated }: Pick<AddPersonDialogProps, "onClose" | "onChanged" | "onCreated">) {
  const [name, setName] = useState("");
  const [life, setLife] = useState(EMPTY_LIFE);
  const [blank, setBlank] = useState(false);
  const action = useCommandAction();

  const create = () => {
    if (name.trim() === "") {
      setBlank(true);
      return;
    }
    const { given, surname } = splitTypedName(name);
    void action.run(async () => {
      const id = await invoke<number>("create_person", createPersonArgs(given, surname, life));
      onChanged();
      onCreated(id);
    });
  };
  return (
    <DialogFrame title="Add Person" onClose={onClose} footer={<CancelAnd label="OK" disabled={name.trim() === "" || action.busy} onCancel={onClose} onAction={create} />}>
      <div className="add-person-form">
        <label>
          Name (given surname)
          <input
            data-autofocus
            value={name}
            onChange={(event) => setName(event.currentTarget.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") create();
            }}
          />
        </label>
        <LifeFields form={life} noteLabel="Research note" onChange={setLife} />
      </div>
      <Notice error={blank && name.trim() === "" ? "Enter a name." : action.error} onDismiss={action.clearError} />
    </DialogFrame>
  );
}
