// Copies a file into the tree's media folder as a new item, linked to a record when one is
// chosen: the modern look's "Add media" dialog and the classic look's "Add a file" section.
import { useState } from "react";
import { invoke, useCommandAction } from "../backend/bridge";
import type { LoadedPerson } from "../backend/records";
import { DialogFrame } from "../controls/DialogFrame";
import { Field } from "../controls/Field";
import { Notice } from "../controls/Notice";
import { PathField } from "../controls/PathField";
import type { LinkTarget, MediaRecord } from "../records/model";
import { RecordTargetPicker } from "./RecordTargetPicker";

export interface AddMediaProps {
  person: LoadedPerson | null;
  sharedFact: LinkTarget | null;
  onAdded: (id: number) => void;
}

function AddFields({ person, sharedFact, onAdded, modern, onCancel }: AddMediaProps & { modern: boolean; onCancel?: () => void }) {
  const [path, setPath] = useState("");
  const [caption, setCaption] = useState("");
  const [target, setTarget] = useState<LinkTarget | null>(person ? { kind: "person", id: person.id } : null);
  const action = useCommandAction();
  const add = async () => {
    // The path goes as typed: a name may end in a space.
    const added = await action.run(() => invoke<MediaRecord>("media_add", { sourcePath: path, target, caption: caption === "" ? null : caption }));
    if (added === undefined) return;
    setPath("");
    setCaption("");
    onAdded(added.id);
  };
  return (
    <form
      className="media-add-form"
      onSubmit={(event) => {
        event.preventDefault();
        if (!action.busy && path.trim() !== "") void add();
      }}
    >
      <Notice error={action.error} onDismiss={action.clearError} />
      <PathField label="Source file path" value={path} onChange={setPath} kind="media" autoFocus={modern} />
      <Field label="Caption">
        <input type="text" value={caption} onChange={(event) => setCaption(event.currentTarget.value)} />
      </Field>
      <RecordTargetPicker label="Evidence supports" person={person} sharedFact={sharedFact} value={target} onChange={setTarget} />
      <p className="hint">{modern ? "Files are copied into this tree’s media folder. Without a target they remain unlinked." : "Files are copied into this tree's media folder. Without a target they remain unlinked."}</p>
      <div className="dialog-actions">
        {onCancel && (
          <button type="button" onClick={onCancel}>
            Cancel
          </button>
        )}
        <button type="submit" className="primary" disabled={action.busy || path.trim() === ""}>
          Copy and add file
        </button>
      </div>
    </form>
  );
}

export function AddMediaDialog({ person, sharedFact, onAdded, onClose }: AddMediaProps & { onClose: () => void }) {
  return (
    <DialogFrame title="Add media" onClose={onClose} size="narrow">
      <AddFields
        person={person}
        sharedFact={sharedFact}
        modern
        onCancel={onClose}
        onAdded={(id) => {
          onAdded(id);
          onClose();
        }}
      />
    </DialogFrame>
  );
}

export function AddFileSection({ person, sharedFact, onAdded }: AddMediaProps) {
  return (
    <details className="media-add-section">
      <summary>Add a file</summary>
      <AddFields person={person} sharedFact={sharedFact} modern={false} onAdded={onAdded} />
    </details>
  );
}
