// The views the shell hosts whose own screens are still to come. Each takes what the shell
// hands the finished view, so that the shell already reads as it will, and shows only its
// name in a titled pane.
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

export { FindReplaceDialog } from "../tools/FindReplaceDialog";
export { ManageFactsDialog } from "../tools/ManageFactsDialog";
export { ConvertNamesDialog } from "../tools/ConvertNamesDialog";
export { SortChildrenDialog } from "../tools/SortChildrenDialog";
export { CompactFileDialog } from "../tools/CompactFileDialog";
export { UserInformationDialog } from "../sources/UserInformationDialog";
export { ReferencesDialog } from "../tools/ReferencesDialog";
export { SpellCheckDialog } from "../tools/SpellCheckDialog";
