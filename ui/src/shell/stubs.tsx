// The views the shell hosts whose own screens are still to come. Each takes what the shell
// hands the finished view, so that the shell already reads as it will, and shows only its
// name: a titled pane for a workspace, a dialog with its title and Close for a dialog.
import { DialogFrame } from "../controls/DialogFrame";
import { Pane } from "../controls/Pane";
import type { RecentPerson, SelectedRecord } from "./navigation";
import "./shell.css";
import type { RecordLink, TreeInfo } from "../backend/records";

const NOT_YET = "This part of Kivora is not available in this version yet.";

function StubPane({ title }: { title: string }) {
  return (
    <Pane title={title} className="hosted-placeholder">
      <p className="hint">{NOT_YET}</p>
    </Pane>
  );
}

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

export interface PlanWorkspaceProps {
  tree: TreeInfo | null;
  revision: number;
  backupsRevision: number;
  selectedPersonId: number | null;
  selectedPersonName: string | null;
  recentPeople: readonly RecentPerson[];
  onPerson: (id: number) => void;
  onRecordLink: (link: RecordLink) => void;
  onOpened: () => void;
  onFileAction: (command: string) => void;
  onRecentTreesChanged: () => void;
}

export function PlanWorkspace(_props: PlanWorkspaceProps) {
  return <StubPane title="Plan" />;
}

export { SourcesWorkspace, type SourcesWorkspaceProps } from "../sources/SourcesWorkspace";

export interface ResearchWorkspaceProps {
  revision: number;
  selectedPersonId: number | null;
  selectedPersonName: string | null;
  onChanged: () => void;
  onPerson: (id: number) => void;
  onRecordLink: (link: RecordLink) => void;
}

export function ResearchWorkspace(_props: ResearchWorkspaceProps) {
  return <StubPane title="Research Tasks" />;
}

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

export interface SearchDialogProps {
  revision: number;
  onClose: () => void;
  onPerson: (id: number) => void;
  onRecord: (workspace: string, id: number) => void;
}

export function SearchDialog({ onClose }: SearchDialogProps) {
  return <StubDialog title="Find" onClose={onClose} />;
}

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
