// The views the shell hosts whose own screens are still to come. Each takes what the shell
// hands the finished view, so that the shell already reads as it will, and shows only its
// name: a titled pane for a workspace, a dialog with its title and Close for a dialog.
import { DialogFrame } from "../controls/DialogFrame";
import type { RecentPerson, SelectedRecord } from "./navigation";
import "./shell.css";
import type { TreeInfo } from "../backend/records";

const NOT_YET = "This part of Kivora is not available in this version yet.";

function StubDialog({ title, onClose }: { title: string; onClose: () => void }) {
  return (
    <DialogFrame title={title} onClose={onClose} size="narrow">
      <p className="hint">{NOT_YET}</p>
      <div className="dialog-actions">
        <button type="button" onClick={onClose}>
          Close
        </button>
      </div>
    </DialogFrame>
  );
}

// --- Workspaces -----------------------------------------------------------------------------

export { PlanWorkspace, type PlanWorkspaceProps } from "../plan/PlanWorkspace";

export { SourcesWorkspace, type SourcesWorkspaceProps } from "../sources/SourcesWorkspace";

export { ResearchWorkspace, type ResearchWorkspaceProps } from "../research/ResearchWorkspace";

// --- Dialogs --------------------------------------------------------------------------------

export { AddPersonDialog, type AddPersonDialogProps } from "../people/dialogs/AddPersonDialog";

export { DuplicatePeopleDialog, type DuplicatePeopleDialogProps } from "../people/dialogs/DuplicatePeopleDialog";

export { DateCalculatorDialog } from "../tools/DateCalculatorDialog";

export { RelationshipCalculatorDialog, type RelationshipCalculatorDialogProps } from "../tools/RelationshipCalculatorDialog";

export { SoundexCalculatorDialog, type SoundexCalculatorDialogProps } from "../tools/SoundexCalculatorDialog";

export { FindIndividualDialog, type FindIndividualDialogProps } from "../people/dialogs/FindIndividualDialog";

export { ManageSourcesDialog, type ManageSourcesDialogProps } from "../sources/ManagerDialogs";

export { ManageRelationshipsDialog, type ManageRelationshipsDialogProps } from "../people/dialogs/ManageRelationshipsDialog";

export { ManageRepositoriesDialog, type ManageRepositoriesDialogProps } from "../sources/ManagerDialogs";

export { SearchDialog, type SearchDialogProps } from "../search/SearchDialog";

// --- Tree tools -----------------------------------------------------------------------------

export interface ToolDialogProps {
  revision: number;
  onClose: () => void;
  onDone: (message: string) => void;
  onPerson: (id: number) => void;
}

function toolStub(title: string) {
  return function ToolStub({ onClose }: ToolDialogProps) {
    return <StubDialog title={title} onClose={onClose} />;
  };
}

export { FindReplaceDialog } from "../tools/FindReplaceDialog";
export { ManageFactsDialog } from "../tools/ManageFactsDialog";
export { ConvertNamesDialog } from "../tools/ConvertNamesDialog";
export { SortChildrenDialog } from "../tools/SortChildrenDialog";
export { CompactFileDialog } from "../tools/CompactFileDialog";
export { UserInformationDialog } from "../sources/UserInformationDialog";
export { ReferencesDialog } from "../tools/ReferencesDialog";
export const SpellCheckDialog = toolStub("Global Spell Check");
