// The window's "Backup tree" and "Restore backup" dialogs, each around its panel.
import type { TreeInfo } from "../backend/records";
import { DialogFrame } from "../controls/DialogFrame";
import { BackupPanel } from "./BackupPanel";
import { RestoreBackupPanel } from "./RestoreBackupPanel";
import "./workflows.css";

export interface BackupDialogProps {
  workflow: "backup" | "restore";
  tree: TreeInfo | null;
  onClose: () => void;
  onBackedUp: () => void;
  onOpened: () => void;
}

export function BackupDialog({ workflow, tree, onClose, onBackedUp, onOpened }: BackupDialogProps) {
  return (
    <DialogFrame title={workflow === "backup" ? "Backup tree" : "Restore backup"} onClose={onClose}>
      {workflow === "backup" ? <BackupPanel tree={tree} onCreated={onBackedUp} /> : <RestoreBackupPanel onRestored={onOpened} />}
    </DialogFrame>
  );
}
