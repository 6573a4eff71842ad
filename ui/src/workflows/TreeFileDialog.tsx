// The dialog that makes, opens or saves a copy of a tree file: one path field, which follows
// the default tree location for the tree's name until the user types a path of their own.
import { useState } from "react";
import { invoke, useCommandAction } from "../backend/bridge";
import type { TreeInfo } from "../backend/records";
import { DialogFrame } from "../controls/DialogFrame";
import { Field } from "../controls/Field";
import { Notice } from "../controls/Notice";
import { PathField } from "../controls/PathField";
import { useDefaultTreePath } from "./defaultTreePath";
import { fileName } from "./migration";

export type TreeFileAction = "new" | "open" | "save-as";

export interface TreeFileDialogProps {
  action: TreeFileAction;
  tree: TreeInfo | null;
  onClose: () => void;
  onOpened: () => void;
}

const LOCATION_HINT =
  "Defaults to the default tree location (Documents/Kivora unless changed in Tools → Options…), with a folder for this tree and its media, backups, and exports. You can choose another location.";

const MODES: Record<TreeFileAction, { title: string; button: string; command: string; hint: string }> = {
  new: { title: "New Tree — Create family tree", button: "Create tree", command: "new_tree", hint: LOCATION_HINT },
  open: {
    title: "Open family tree",
    button: "Open tree",
    command: "open_tree",
    hint: "Open an existing Kivora tree (.kvr; legacy .osmr trees also open). Browse starts in the default tree location (Tools → Options… → General).",
  },
  "save-as": { title: "Save tree as", button: "Save and open copy", command: "save_tree_as", hint: LOCATION_HINT },
};

// The name the default path is made for: the typed tree name, or the open tree's copy.
function defaultPathName(action: TreeFileAction, treeName: string, tree: TreeInfo | null): string | null {
  if (action === "new") return treeName;
  if (action === "save-as") return `${tree?.name || "Family tree"} copy`;
  return null;
}

export function TreeFileDialog({ action, tree, onClose, onOpened }: TreeFileDialogProps) {
  const mode = MODES[action];
  const [name, setName] = useState("");
  const [path, setPath] = useState("");
  const [edited, setEdited] = useState(false);
  const submit = useCommandAction();
  const pathError = useDefaultTreePath(edited ? null : defaultPathName(action, name, tree), setPath);

  const typePath = (text: string) => {
    setEdited(true);
    setPath(text);
  };
  const choose = () =>
    invoke<string | null>("choose_tree_path", action === "open" ? { save: false } : { save: true, defaultName: fileName(path.trim()) || null });
  const destination = path.trim();
  const save = () =>
    void submit.run(async () => {
      const args = action === "save-as" ? { destPath: destination } : { path: destination, name: name.trim() || null };
      await invoke(mode.command, args);
      onOpened();
    });

  return (
    <DialogFrame
      title={mode.title}
      onClose={onClose}
      footer={
        <div className="dialog-actions">
          <span className="spacer" />
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="primary" disabled={submit.busy || destination === ""} onClick={save}>
            {mode.button}
          </button>
        </div>
      }
    >
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (!submit.busy && destination !== "") save();
        }}
      >
        {action === "new" && (
          <Field label="Tree name">
            <input type="text" value={name} autoFocus data-autofocus onChange={(event) => setName(event.target.value)} />
          </Field>
        )}
        <PathField
          label=".kvr file path"
          hint={mode.hint}
          value={path}
          onChange={typePath}
          kind="tree"
          save={action !== "open"}
          autoFocus={action !== "new"}
          choose={choose}
          error={pathError}
        />
        {action === "save-as" && (
          <p className="hint">
            Creates and opens a copy of {tree?.name ?? "this tree"}, including readable local media. The copy starts with a fresh undo
            history; the original retains its history.
          </p>
        )}
        <Notice error={submit.error} />
      </form>
    </DialogFrame>
  );
}
