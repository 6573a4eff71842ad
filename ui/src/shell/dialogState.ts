// Which of the window's hosted dialogs are open. The command table asks for a dialog by its
// view's name; the shell keeps one plain record and draws each dialog while its part is set.
import type { DialogRequest } from "./commands/actions";
import type { TreeFileAction } from "../workflows/TreeFileDialog";
import { WORKFLOW_TITLES, type Workflow } from "../workflows/WorkflowDialog";

export type RecordManager = "find-individual" | "sources" | "repositories" | "relationships";
export type Calculator = "date" | "relationship" | "soundex";

export interface RecordToEdit {
  kind: "person" | "relationship";
  id: number;
}

export interface DialogState {
  treeFile: TreeFileAction | null;
  people: "add" | "duplicates" | null;
  workflow: Workflow | null;
  manager: RecordManager | null;
  record: RecordToEdit | null;
  tool: string | null;
  calculator: Calculator | null;
  search: boolean;
  options: boolean;
  treeBrowser: boolean;
  privacy: boolean;
  palette: boolean;
  updatePromptAllowed: boolean;
}

export const NO_DIALOGS: DialogState = {
  treeFile: null,
  people: null,
  workflow: null,
  manager: null,
  record: null,
  tool: null,
  calculator: null,
  search: false,
  options: false,
  treeBrowser: false,
  privacy: false,
  palette: false,
  updatePromptAllowed: false,
};

function workflowTitled(title: unknown): Workflow | null {
  const found = Object.entries(WORKFLOW_TITLES).find(([, text]) => text === title);
  return found ? (found[0] as Workflow) : null;
}

const MANAGERS: Readonly<Record<string, RecordManager>> = {
  FindIndividualDialog: "find-individual",
  ManageSourcesDialog: "sources",
  ManageRepositoriesDialog: "repositories",
  ManageRelationshipsDialog: "relationships",
};

const CALCULATORS: Readonly<Record<string, Calculator>> = {
  DateCalculatorDialog: "date",
  RelationshipCalculatorDialog: "relationship",
  SoundexCalculatorDialog: "soundex",
};

const FLAGS: Readonly<Record<string, keyof DialogState>> = {
  SearchDialog: "search",
  OptionsDialog: "options",
  TreeBrowserDialog: "treeBrowser",
  PrivacyStatementDialog: "privacy",
};

// The state with the asked-for dialog open; a request naming no dialog changes nothing.
export function withDialog(state: DialogState, request: DialogRequest): DialogState {
  const { dialog, args = {} } = request;
  if (dialog === "TreeFileDialog") {
    const mode = args.mode;
    return mode === "new" || mode === "open" || mode === "save-as" ? { ...state, treeFile: mode } : state;
  }
  if (dialog === "AddPersonDialog") return { ...state, people: "add" };
  if (dialog === "DuplicatePeopleDialog") return { ...state, people: "duplicates" };
  if (dialog === "WorkflowDialog") {
    const workflow = workflowTitled(args.title);
    return workflow ? { ...state, workflow } : state;
  }
  if (dialog === "EditRecordDialog") {
    const { kind, id } = args;
    if ((kind === "person" || kind === "relationship") && typeof id === "number") return { ...state, record: { kind, id } };
    return state;
  }
  if (dialog in MANAGERS) return { ...state, manager: MANAGERS[dialog] };
  if (dialog in CALCULATORS) return { ...state, calculator: CALCULATORS[dialog] };
  if (dialog in FLAGS) return { ...state, [FLAGS[dialog]]: true };
  return state;
}

// Another tree, or none: what belonged to the old tree closes; options, the calculators, the
// tree browser, the privacy statement and the palette stay.
export function withoutTreeDialogs(state: DialogState): DialogState {
  return { ...state, treeFile: null, people: null, workflow: null, manager: null, record: null, tool: null, search: false };
}
