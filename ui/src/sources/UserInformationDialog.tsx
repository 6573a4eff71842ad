// The tree's user information: who keeps it, written as the submitter of exported GEDCOM files.
// A failed read keeps OK disabled, so the form's empty fields never overwrite what is stored.
import { useState, type FormEvent } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Field } from "../controls/Field";
import { Notice } from "../controls/Notice";
import { useModernLook } from "../controls/look";
import { parseUserInfo, type UserInfo } from "./workspaceRules";

export const USER_INFO_SAVED = "Saved your user information.";

export interface UserInformationDialogProps {
  revision: number;
  onClose: () => void;
  onDone: (message: string) => void;
}

const FIELDS: [keyof UserInfo, string][] = [
  ["name", "Name"],
  ["address", "Address"],
  ["phone", "Phone"],
  ["email", "Email"],
];

export function UserInformationDialog({ onClose, onDone }: UserInformationDialogProps) {
  const modern = useModernLook();
  const stored = useCommandQuery<string | null>("ui_setting_get", { name: "user.info" });
  const [typed, setTyped] = useState<Partial<UserInfo>>({});
  const action = useCommandAction();
  const read = !stored.loading && stored.error === null;
  const values: UserInfo = { ...parseUserInfo(read ? stored.data : null), ...typed };

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (!read) return;
    const done = await action.run(() => invoke("ui_setting_set", { name: "user.info", value: JSON.stringify(values) }).then(() => true));
    if (done) {
      onDone(USER_INFO_SAVED);
      onClose();
    }
  };

  return (
    <DialogFrame title="User Information" onClose={onClose} size="narrow">
      <form onSubmit={(event) => void save(event)}>
        {FIELDS.map(([key, label]) => (
          <Field key={key} label={label}>
            <input type="text" value={values[key]} disabled={!read} onChange={(event) => setTyped({ ...typed, [key]: event.target.value })} />
          </Field>
        ))}
        <p className="hint">Saved with this tree and written as the submitter of exported GEDCOM files.</p>
        <Notice error={stored.error ?? action.error} />
        <div className="dialog-actions">
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className={modern ? "m-button primary" : undefined} disabled={!read || action.busy}>
            OK
          </button>
        </div>
      </form>
    </DialogFrame>
  );
}
