// Restoring a backup into a new tree file, in two steps: the backup is checked first, and only
// a verified one can be restored and opened.
import { useRef, useState, type FormEvent } from "react";
import { invoke, useCommandAction } from "../backend/bridge";
import type { TreeInfo } from "../backend/records";
import { Notice } from "../controls/Notice";
import { PathField } from "../controls/PathField";
import type { BackupManifest } from "./backupRecords";

export interface RestoreBackupPanelProps {
  // The restored tree, now the window's.
  onRestored: (tree: TreeInfo) => void;
  // A dialog takes the keys at once; a page that shows the panel among others does not.
  autoFocus?: boolean;
}

// A form's submit (Enter in its field, or its button) runs `action` once, not while it runs.
function submitted(action: () => void) {
  return (event: FormEvent) => {
    event.preventDefault();
    action();
  };
}

export function RestoreBackupPanel({ onRestored, autoFocus = true }: RestoreBackupPanelProps) {
  const [backupPath, setBackupPath] = useState("");
  const [destination, setDestination] = useState("");
  const [manifest, setManifest] = useState<BackupManifest | null>(null);
  const shownPath = useRef(backupPath);
  shownPath.current = backupPath;
  const inspect = useCommandAction();
  const restore = useCommandAction();

  const editBackupPath = (path: string) => {
    setBackupPath(path);
    setManifest(null);
  };
  const check = () =>
    void inspect.run(async () => {
      const path = backupPath.trim();
      const verified = await invoke<BackupManifest>("backup_info", { path });
      // Only the answer for the path still in the field counts.
      if (shownPath.current.trim() === path) setManifest(verified);
    });
  const restoreAndOpen = () =>
    void restore.run(async () => {
      await invoke("backup_restore", { backupPath: backupPath.trim(), destTreePath: destination.trim(), includeMedia: true });
      onRestored(await invoke<TreeInfo>("tree_info"));
    });

  return (
    <div className="workflow-panel">
      <form className="workflow-panel" onSubmit={submitted(check)}>
        <PathField
          label="Kivora backup file"
          hint="An .kvrb backup; legacy .osmrb backups also restore."
          value={backupPath}
          onChange={editBackupPath}
          kind="backup"
          autoFocus={autoFocus}
        />
        <div className="workflow-actions">
          <button type="submit" disabled={inspect.busy || backupPath.trim() === ""}>
            Inspect and verify backup
          </button>
        </div>
        <Notice error={inspect.error} />
      </form>
      {manifest && (
        <form className="workflow-panel" onSubmit={submitted(restoreAndOpen)}>
          <p className="workflow-summary">
            {manifest.entries.length} verified entries · {manifest.includes_media ? "Media included" : "Database only"}
          </p>
          <PathField
            label="New .kvr restore destination"
            hint="Choose a path that does not exist."
            value={destination}
            onChange={setDestination}
            kind="tree"
            save
            autoFocus
          />
          <div className="workflow-actions">
            <button type="submit" className="primary" disabled={restore.busy || destination.trim() === ""}>
              Restore and open
            </button>
          </div>
          <Notice error={restore.error} />
        </form>
      )}
    </div>
  );
}
