// The dialog of a tree's file workflows: export and merge of GEDCOM files, backup and restore.
import type { TreeInfo } from "../backend/records";
import { DialogFrame } from "../controls/DialogFrame";
import { ExportGedcomPanel } from "./ExportGedcomPanel";
import { MergeGedcomPanel } from "./MergeGedcomPanel";
import "./gedcom.css";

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
  onFileAction: (command: string) => void;
}

function WorkflowPanel({ workflow, selectedPersonId, tree, onClose, onReviewDuplicates }: WorkflowDialogProps) {
  switch (workflow) {
    case "export":
      return <ExportGedcomPanel selectedPersonId={selectedPersonId} onClose={onClose} />;
    case "merge":
      return <MergeGedcomPanel tree={tree} onClose={onClose} onReviewDuplicates={onReviewDuplicates} />;
    default:
      return (
        <>
          <p className="hint">Backups cannot be made or restored from this window in this version yet.</p>
          <div className="dialog-actions">
            <button type="button" onClick={onClose}>
              Close
            </button>
          </div>
        </>
      );
  }
}

export function WorkflowDialog(props: WorkflowDialogProps) {
  return (
    <DialogFrame title={WORKFLOW_TITLES[props.workflow]} onClose={props.onClose}>
      <WorkflowPanel {...props} />
    </DialogFrame>
  );
}
