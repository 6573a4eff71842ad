// The dialog of a tree's file workflows: export and merge of GEDCOM files, backup and restore.
import type { TreeInfo } from "../backend/records";
import { DialogFrame } from "../controls/DialogFrame";
import { BackupPanel } from "./BackupPanel";
import { ExportGedcomPanel } from "./ExportGedcomPanel";
import { MergeGedcomPanel } from "./MergeGedcomPanel";
import { RestoreBackupPanel } from "./RestoreBackupPanel";
import "./gedcom.css";
import "./workflows.css";

export type Workflow = "export" | "merge" | "backup" | "restore";

export const WORKFLOW_TITLES: Record<Workflow, string> = {
  export: "Export GEDCOM",
  merge: "Merge GEDCOM",
  backup: "Backup tree",
  restore: "Restore backup",
};

export interface WorkflowDialogProps {
  workflow: Workflow;
  selectedPersonId: number | null;
  tree: TreeInfo | null;
  onClose: () => void;
  onReviewDuplicates: () => void;
  onOpened: () => void;
  onBackedUp: () => void;
  onFileAction: (command: string) => void;
}

function WorkflowPanel({ workflow, selectedPersonId, tree, onClose, onReviewDuplicates, onOpened, onBackedUp }: WorkflowDialogProps) {
  switch (workflow) {
    case "export":
      return <ExportGedcomPanel selectedPersonId={selectedPersonId} onClose={onClose} />;
    case "merge":
      return <MergeGedcomPanel tree={tree} onClose={onClose} onReviewDuplicates={onReviewDuplicates} />;
    case "backup":
      return <BackupPanel tree={tree} onCreated={onBackedUp} />;
    case "restore":
      return <RestoreBackupPanel onRestored={onOpened} />;
  }
}

export function WorkflowDialog(props: WorkflowDialogProps) {
  return (
    <DialogFrame title={WORKFLOW_TITLES[props.workflow]} onClose={props.onClose}>
      <WorkflowPanel {...props} />
    </DialogFrame>
  );
}
