// Adds a new person as a relative of the chosen one: a name, then one `attach_relative` call,
// whose new person the caller selects.
import { useState } from "react";
import { invoke, useCommandAction } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import type { PersonRecord } from "../records/model";
import { attachRequest, relativeName, type RelativeRole } from "./relatives";

const TITLES: Readonly<Record<RelativeRole, string>> = { father: "Add Father", mother: "Add Mother", spouse: "Add Spouse", child: "Add Child" };

export interface AddRelativeDialogProps {
  person: PersonRecord;
  role: RelativeRole;
  couple: number | null;
  onClose: () => void;
  onAdded: (id: number) => void;
}

export function AddRelativeDialog({ person, role, couple, onClose, onAdded }: AddRelativeDialogProps) {
  const [name, setName] = useState("");
  const action = useCommandAction();
  const save = () => {
    const typed = relativeName(name);
    if (!typed) return;
    void action.run(async () => onAdded(await invoke<number>("attach_relative", { request: attachRequest(person, role, typed, couple) })));
  };
  return (
    <DialogFrame
      title={TITLES[role]}
      onClose={onClose}
      footer={
        <>
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" disabled={!relativeName(name) || action.busy} onClick={save}>
            OK
          </button>
        </>
      }
    >
      <label>
        Name
        <input
          data-autofocus
          aria-label="Relative name"
          placeholder="Given names /Surname/"
          value={name}
          onChange={(event) => setName(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") save();
          }}
        />
      </label>
      <Notice error={action.error} onDismiss={action.clearError} />
    </DialogFrame>
  );
}
