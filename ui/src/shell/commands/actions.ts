// The commands of a window, one record each: its id, label, key bindings and icon, when it is
// enabled and what it does. The command table, the shortcut matcher, the menus, the native
// menu, the palette and every key hint read them here, so a command is named in one place.
import { invoke } from "../../backend/bridge";
import type { PersonName, RecentTree, TreeInfo, WindowInfo } from "../../backend/records";
import type { IconName } from "../../controls/icons";
import { setPreferences } from "../../prefs/settingsStore";
import { THEMES } from "../../prefs/themes";
import { allWorkspaces, mainWorkspaces, type LibraryWorkspace } from "../workspaces";

export type Platform = "mac" | "other";

export interface KeyBinding {
  key: string;
  shift?: boolean;
  alt?: boolean;
  // A focused text field keeps the key for itself (its own undo, caret movement).
  fieldOwnsKey?: boolean;
  // A second binding of a command, never shown as its label.
  alias?: boolean;
  platform?: Platform;
  // Taken by the command's own listener (the palette's, on Ctrl or ⌘ anywhere): shown as the
  // command's key, but neither the shortcut matcher nor the native menu takes it.
  ownListener?: boolean;
}

export interface ShownRelationship {
  id: number;
  personIds: number[];
}

// What the commands read from the window's shell.
export interface ShellState {
  tree: TreeInfo | null;
  privatized: boolean;
  busy: boolean;
  undoDepth: number;
  redoDepth: number;
  selectedPersonId: number | null;
  selectedPersonNames: PersonName[];
  selectedPersonCouples: number[];
  shownRelationship: ShownRelationship | null;
  canGoBack: boolean;
  canGoForward: boolean;
  interface: string;
  density: string;
  theme: string;
  recentTrees: RecentTree[];
  windows: WindowInfo[];
  bridge: boolean;
  lastLibrary: LibraryWorkspace;
}

export interface DialogRequest {
  dialog: string;
  args?: Record<string, unknown>;
}

// What the commands do to the window's shell. A command that changes the tree leaves its
// refresh to the "tree-changed" event the back end sends every window showing the tree.
export interface ShellActions {
  openDialog: (request: DialogRequest) => void;
  openTool: (id: string) => void;
  openPalette: () => void;
  showWorkspace: (id: string) => void;
  showPeopleSubview: (view: "tree" | "person") => void;
  moveInTrail: (step: -1 | 1) => void;
  // The shell's action runner: sets the busy flag and shows a failure in the shell's notice.
  runAction: (work: () => Promise<unknown>) => Promise<void>;
  setStatus: (text: string) => void;
  closedTree: () => void;
}

// What a record's `enabled` and `run` are given: the shell, and what most commands ask of it.
export interface ActionContext {
  state: ShellState;
  actions: ShellActions;
  tree: boolean;
  idle: boolean;
  editable: boolean;
  person: number | null;
  relationship: number | null;
}

export interface Action {
  id: string;
  label: string;
  keys?: readonly KeyBinding[];
  icon?: IconName;
  // Absent: always enabled.
  enabled?: (context: ActionContext) => boolean;
  run: (context: ActionContext) => void;
  // What a key or menu asking for the command while it is disabled answers; absent: nothing.
  refused?: (context: ActionContext) => void;
}

// The spouse relationship the People workspace shows when it is the selected person's, else
// the selected person's first couple relationship.
export function currentRelationship(state: ShellState): number | null {
  const shown = state.shownRelationship;
  if (shown && state.selectedPersonId !== null && shown.personIds.includes(state.selectedPersonId)) return shown.id;
  return state.selectedPersonCouples[0] ?? null;
}

export function soundexSeed(names: readonly PersonName[]): string {
  const name = names.find((candidate) => candidate.preferred) ?? names[0];
  return name?.surname ?? "";
}

// The tools a privatized tree disables; Find and Replace stays, the store refuses its changes.
export const PRIVATIZED_TOOLS = [
  "manage-facts",
  "historical-events",
  "compact-file",
  "convert-names",
  "sort-children",
  "user-information",
  "references",
  "spell-check",
  "resolve-places",
] as const;

const TOOL_LABELS: Readonly<Record<string, string>> = {
  "find-replace": "Find and Replace…",
  "manage-facts": "Manage Facts…",
  "historical-events": "Manage Historical Events…",
  "compact-file": "Compact File…",
  "convert-names": "Convert Names…",
  "sort-children": "Sort All Children By Birth…",
  "user-information": "User Information…",
  references: "References…",
  "spell-check": "Global Spell Check…",
  "resolve-places": "Resolve All Place Names…",
};

function replyText(reply: unknown): string {
  return typeof reply === "string" ? reply : "";
}

// --- How the records read ----------------------------------------------------------------

type Enabled = (context: ActionContext) => boolean;

const idle: Enabled = (c) => c.idle;
const treeIdle: Enabled = (c) => c.tree && c.idle;
const editableIdle: Enabled = (c) => c.editable && c.idle;
const hasTree: Enabled = (c) => c.tree;
const bridged: Enabled = (c) => c.state.bridge;
const bridgedIdle: Enabled = (c) => c.state.bridge && c.idle;

const dialog =
  (name: string, args?: (c: ActionContext) => Record<string, unknown>) =>
  (c: ActionContext): void =>
    c.actions.openDialog({ dialog: name, ...(args && { args: args(c) }) });

const work = (task: (c: ActionContext) => Promise<unknown>) => (c: ActionContext) => void c.actions.runAction(() => task(c));

const history = (command: "undo" | "redo", done: string, nothing: string) =>
  work(async (c) => {
    const reply = replyText(await invoke(command));
    c.actions.setStatus(reply === "" ? nothing : `${done}${reply}`);
  });

// Ctrl+Z with no step left says so rather than doing nothing; busy or read-only it stays quiet.
const nothingLeft = (nothing: string) => (c: ActionContext) => {
  if (c.idle && !c.state.privatized) c.actions.setStatus(nothing);
};

const preference = (key: string, value: string) => work(() => setPreferences({ [key]: value }));

const inPeople = (name: string) => (c: ActionContext) => {
  c.actions.showWorkspace("people");
  c.actions.openDialog({ dialog: name });
};

const peopleSubview = (view: "tree" | "person") => (c: ActionContext) => {
  c.actions.showPeopleSubview(view);
  c.actions.showWorkspace("people");
};

const ignoreFailure = (command: string) => () => void invoke(command).catch(() => {});

const workflow = (title: string) => dialog("WorkflowDialog", () => ({ title }));

export const ACTIONS: readonly Action[] = [
  { id: "new", label: "New Tree…", keys: [{ key: "n" }], enabled: idle, run: dialog("TreeFileDialog", () => ({ mode: "new" })) },
  { id: "open", label: "Open…", keys: [{ key: "o" }], enabled: idle, run: dialog("TreeFileDialog", () => ({ mode: "open" })) },
  {
    id: "save",
    label: "Save",
    keys: [{ key: "s" }],
    enabled: treeIdle,
    run: work(async (c) => {
      await invoke("save_tree");
      c.actions.setStatus(`Saved and checkpointed ${c.state.tree?.name ?? ""}`);
    }),
  },
  {
    id: "save-as",
    label: "Save As…",
    keys: [{ key: "s", shift: true }],
    enabled: treeIdle,
    run: dialog("TreeFileDialog", () => ({ mode: "save-as" })),
  },
  {
    id: "undo",
    label: "Undo",
    keys: [{ key: "z", fieldOwnsKey: true }],
    enabled: (c) => c.editable && c.state.undoDepth > 0 && c.idle,
    run: history("undo", "Undid: ", "Nothing to undo"),
    refused: nothingLeft("Nothing to undo"),
  },
  {
    id: "redo",
    label: "Redo",
    keys: [
      { key: "z", shift: true, fieldOwnsKey: true },
      { key: "y", fieldOwnsKey: true, alias: true, platform: "other" },
    ],
    enabled: (c) => c.editable && c.state.redoDepth > 0 && c.idle,
    run: history("redo", "Redid: ", "Nothing to redo"),
    refused: nothingLeft("Nothing to redo"),
  },
  { id: "find", label: "Find…", keys: [{ key: "f" }], enabled: treeIdle, run: dialog("SearchDialog") },
  { id: "find-individual", label: "Find Individual…", enabled: treeIdle, run: dialog("FindIndividualDialog") },
  { id: "manage-sources", label: "Manage Sources…", enabled: editableIdle, run: dialog("ManageSourcesDialog") },
  { id: "manage-repositories", label: "Manage Repositories…", enabled: editableIdle, run: dialog("ManageRepositoriesDialog") },
  { id: "manage-relationships", label: "Manage Relationships…", enabled: editableIdle, run: dialog("ManageRelationshipsDialog") },
  {
    id: "edit-person",
    label: "Edit Person…",
    keys: [{ key: "F3" }],
    enabled: (c) => c.editable && c.person !== null && c.idle,
    run: dialog("EditRecordDialog", (c) => ({ kind: "person", id: c.person })),
  },
  {
    id: "edit-relationship",
    label: "Edit Relationship…",
    keys: [{ key: "F3", shift: true }],
    enabled: (c) => c.editable && c.relationship !== null && c.idle,
    run: dialog("EditRecordDialog", (c) => ({ kind: "relationship", id: c.relationship })),
  },
  {
    id: "back",
    label: "Back",
    keys: [{ key: "ArrowLeft", alt: true, fieldOwnsKey: true }],
    icon: "back",
    enabled: (c) => c.tree && c.state.canGoBack,
    run: (c) => c.actions.moveInTrail(-1),
  },
  {
    id: "forward",
    label: "Forward",
    keys: [{ key: "ArrowRight", alt: true, fieldOwnsKey: true }],
    icon: "forward",
    enabled: (c) => c.tree && c.state.canGoForward,
    run: (c) => c.actions.moveInTrail(1),
  },
  { id: "person-add", label: "Add Person…", enabled: editableIdle, run: inPeople("AddPersonDialog") },
  { id: "person-duplicates", label: "Find Duplicate People…", enabled: editableIdle, run: inPeople("DuplicatePeopleDialog") },
  { id: "export", label: "Export GEDCOM…", enabled: treeIdle, run: workflow("Export GEDCOM") },
  { id: "merge", label: "Merge GEDCOM into This Tree…", enabled: editableIdle, run: workflow("Merge GEDCOM") },
  {
    id: "privatize",
    label: "Privatize File",
    enabled: treeIdle,
    run: work((c) => invoke("set_privatized", { on: !c.state.privatized })),
  },
  { id: "backup", label: "Backup…", enabled: treeIdle, run: workflow("Backup tree") },
  { id: "restore", label: "Restore Backup…", enabled: idle, run: workflow("Restore backup") },
  {
    id: "close",
    label: "Close Tree",
    enabled: treeIdle,
    run: work(async (c) => {
      await invoke("close_tree");
      c.actions.closedTree();
      c.actions.showWorkspace("plan");
    }),
  },
  { id: "migrate", label: "Import / Migration Wizard…", enabled: idle, run: (c) => c.actions.showWorkspace("migration") },
  { id: "tasks", label: "Research Tasks & Tags…", enabled: hasTree, run: (c) => c.actions.showWorkspace("research") },
  { id: "options", label: "Options…", keys: [{ key: "," }], run: dialog("OptionsDialog") },
  { id: "tree-browser", label: "Tree Browser…", enabled: idle, run: dialog("TreeBrowserDialog") },
  { id: "date-calculator", label: "Date Calculator…", keys: [{ key: "d" }], run: dialog("DateCalculatorDialog") },
  {
    id: "relationship-calculator",
    label: "Relationship Calculator…",
    enabled: hasTree,
    run: dialog("RelationshipCalculatorDialog", (c) => ({ first: c.person })),
  },
  {
    id: "soundex-calculator",
    label: "Soundex Calculator…",
    run: dialog("SoundexCalculatorDialog", (c) => ({ name: soundexSeed(c.state.selectedPersonNames) })),
  },
  ...Object.entries(TOOL_LABELS).map(
    ([id, label]): Action => ({
      id,
      label,
      enabled: (c) => c.tree && c.idle && (id === "find-replace" || !c.state.privatized),
      run: (c) => c.actions.openTool(id),
    }),
  ),
  ...THEMES.map(
    (theme): Action => ({ id: `theme-${theme.id}`, label: theme.label, enabled: idle, run: preference("general.theme", theme.id) }),
  ),
  { id: "interface-modern", label: "Modern Interface", enabled: idle, run: preference("general.interface", "modern") },
  { id: "interface-classic", label: "Classic Interface", enabled: idle, run: preference("general.interface", "classic") },
  {
    id: "spacing-comfortable",
    label: "Comfortable Spacing",
    enabled: idle,
    run: preference("general.interfaceDensity", "comfortable"),
  },
  { id: "spacing-compact", label: "Compact Spacing", enabled: idle, run: preference("general.interfaceDensity", "compact") },
  { id: "view-tree", label: "Tree", run: peopleSubview("tree") },
  { id: "view-profile", label: "Profile", enabled: (c) => c.tree && c.person !== null, run: peopleSubview("person") },
  { id: "view-library", label: "Library", run: (c) => c.actions.showWorkspace(c.state.lastLibrary) },
  {
    id: "palette",
    label: "Command Palette…",
    keys: [{ key: "k", ownListener: true }],
    enabled: (c) => c.state.interface === "modern",
    run: (c) => c.actions.openPalette(),
  },
  {
    id: "window-new",
    label: "New Window",
    enabled: bridgedIdle,
    run: work(() => invoke("open_window", { sameTree: true })),
  },
  {
    id: "open-new-window",
    label: "Open in New Window…",
    enabled: bridgedIdle,
    run: work(async () => {
      const path = await invoke<string | null>("choose_tree_path", { save: false });
      if (path) await invoke("open_window", { path });
    }),
  },
  { id: "window-minimize", label: "Minimize", enabled: bridged, run: ignoreFailure("minimize_window") },
  { id: "window-zoom", label: "Zoom", enabled: bridged, run: ignoreFailure("zoom_window") },
  { id: "window-close", label: "Close Window", keys: [{ key: "w" }], enabled: bridged, run: ignoreFailure("close_window") },
  {
    id: "window-close-all",
    label: "Close All",
    keys: [{ key: "w", alt: true }],
    enabled: bridged,
    run: ignoreFailure("close_all_windows"),
  },
  // The number keys go to the strip's workspaces in its order.
  ...allWorkspaces.map((workspace): Action => {
    const number = mainWorkspaces.indexOf(workspace);
    return {
      id: `view-${workspace.id}`,
      label: workspace.label,
      ...(number >= 0 && number < 9 && { keys: [{ key: String(number + 1) }] }),
      run: (c) => c.actions.showWorkspace(workspace.id),
    };
  }),
];

const BY_ID: ReadonlyMap<string, Action> = new Map(ACTIONS.map((action) => [action.id, action]));

export function actionRecord(id: string): Action | undefined {
  return BY_ID.get(id);
}

export function actionContext(state: ShellState, actions: ShellActions): ActionContext {
  const tree = state.tree !== null;
  return {
    state,
    actions,
    tree,
    idle: !state.busy,
    editable: tree && !state.privatized,
    person: state.selectedPersonId,
    relationship: currentRelationship(state),
  };
}
