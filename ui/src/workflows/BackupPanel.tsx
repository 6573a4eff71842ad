// Writing a backup of the open tree to a file the user names.
import { useEffect, useState } from "react";
import { invoke, useCommandAction } from "../backend/bridge";
import type { TreeInfo } from "../backend/records";
import { Notice } from "../controls/Notice";
import { PathField } from "../controls/PathField";
import type { BackupManifest } from "./backupRecords";

export interface BackupPanelProps {
  tree: TreeInfo | null;
  // After a backup was written, so that what shows the tree's backups reads them again.
  onCreated?: () => void;
}

export function BackupPanel({ tree, onCreated }: BackupPanelProps) {
  const [path, setPath] = useState("");
  const [includeMedia, setIncludeMedia] = useState(true);
  const [done, setDone] = useState<string | null>(null);
  const create = useCommandAction(onCreated);

  // The tree's own backup path fills the field unless the user typed there first; a field the
  // user empties stays empty.
  useEffect(() => {
    if (!tree) return;
    let current = true;
    invoke<{ backup: string }>("document_paths").then(
      (paths) => current && setPath((typed) => (typed === "" ? paths.backup : typed)),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [tree]);

  const submit = () =>
    void create.run(async () => {
      setDone(null);
      const manifest = await invoke<BackupManifest>("backup_create", { outPath: path.trim(), includeMedia });
      setDone(`Backup created and hashed: ${manifest.entries.length} entries.`);
    });

  return (
    <form
      className="workflow-panel"
      onSubmit={(event) => {
        event.preventDefault();
        submit();
      }}
    >
      <PathField label="New .kvrb backup path" value={path} onChange={setPath} kind="backup" save autoFocus />
      <label className="check">
        <input type="checkbox" checked={includeMedia} onChange={(event) => setIncludeMedia(event.target.checked)} />
        Include copied media
      </label>
      <div className="workflow-actions">
        <button type="submit" className="primary" disabled={!tree || create.busy}>
          Create backup
        </button>
      </div>
      <p className="hint">
        Kivora .kvrb backups are separate from Family Tree Maker .ftmb files. External references should be copied into the Media library
        before backup.
      </p>
      <Notice error={create.error}>{done}</Notice>
    </form>
  );
}
