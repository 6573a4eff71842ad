// The views the shell hosts, under the names their stand-ins had while the views were still to
// come: the shell's hosts import them from here.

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

export { FindReplaceDialog } from "../tools/FindReplaceDialog";
export { ManageFactsDialog } from "../tools/ManageFactsDialog";
export { ConvertNamesDialog } from "../tools/ConvertNamesDialog";
export { SortChildrenDialog } from "../tools/SortChildrenDialog";
export { CompactFileDialog } from "../tools/CompactFileDialog";
export { UserInformationDialog } from "../sources/UserInformationDialog";
export { ReferencesDialog } from "../tools/ReferencesDialog";
export { SpellCheckDialog } from "../tools/SpellCheckDialog";
