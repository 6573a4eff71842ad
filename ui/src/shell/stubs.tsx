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

export { PlanWorkspace, type PlanWorkspaceProps } from "../plan/PlanWorkspace";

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

export function DateCalculatorDialog({ onClose }: { onClose: () => void }) {
  return <StubDialog title="Date Calculator" onClose={onClose} />;
}

export interface RelationshipCalculatorDialogProps {
  firstPersonId: number | null;
  onClose: () => void;
  onPerson: (id: number) => void;
}

export function RelationshipCalculatorDialog({ onClose }: RelationshipCalculatorDialogProps) {
  return <StubDialog title="Relationship Calculator" onClose={onClose} />;
}

export interface SoundexCalculatorDialogProps {
  initialName: string;
  treeOpen: boolean;
  onClose: () => void;
  onPerson: (id: number) => void;
}

export function SoundexCalculatorDialog({ onClose }: SoundexCalculatorDialogProps) {
  return <StubDialog title="Soundex Calculator" onClose={onClose} />;
}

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

export const FindReplaceDialog = toolStub("Find and Replace");
export const ManageFactsDialog = toolStub("Manage Facts");
export const ConvertNamesDialog = toolStub("Convert Names");
export const SortChildrenDialog = toolStub("Sort All Children By Birth");
export const CompactFileDialog = toolStub("Compact File");
export { UserInformationDialog } from "../sources/UserInformationDialog";
export const ReferencesDialog = toolStub("References");
export const SpellCheckDialog = toolStub("Global Spell Check");
