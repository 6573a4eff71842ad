// The one table of commands of a window and the seven menus built on it. Every surface (menus,
// native menu, shortcuts, top bar, palette, view buttons) ends in `runCommand` or in an
// entry's own `run`, so a disabled command never runs. Both are rebuilt on every render.
import { invoke } from "../../backend/bridge";
import type { PersonName, RecentTree, TreeInfo, WindowInfo } from "../../backend/records";
import { setPreferences } from "../../prefs/settingsStore";
import { PRODUCT_NAME } from "../../controls/SharedControls";
import { findShortcut, platformShortcutText, shortcutLabel, shortcutTable, type Platform } from "./shortcuts";
import { THEMES } from "../../prefs/themes";
import { allWorkspaces, mainWorkspaces, type LibraryWorkspace } from "../workspaces";

export interface CommandEntry {
  run: () => void;
  disabled?: boolean;
}

export type CommandTable = Map<string, CommandEntry>;

export interface MenuEntry {
  id: string;
  label: string;
  shortcut?: string;
  note?: string;
  checked?: boolean;
  disabled: boolean;
  run: () => void;
  submenu?: MenuItem[];
}

export type MenuItem = MenuEntry | "separator";

export interface AppMenu {
  label: string;
  items: MenuItem[];
}

export interface ShownRelationship {
  id: number;
  personIds: number[];
}

// What the table and the menus read from the window's shell.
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

// What the commands do to the window's shell.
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
  refreshTree: () => void;
  closedTree: () => void;
  refreshRecentTrees: () => void;
}

export const ABOUT_TEXT =
  `${PRODUCT_NAME} is an independent genealogy application. Research into compatibility with Family Tree Maker ` +
  "drives its interface; it includes no proprietary code, artwork or services of Family Tree Maker.";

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

const HOSTED_TOOLS = ["find-replace", ...PRIVATIZED_TOOLS];

export function runCommand(table: CommandTable, id: string): void {
  if (commandEnabled(table, id)) table.get(id)!.run();
}

// What a button of the command shows: an unknown id counts as disabled.
export function commandEnabled(table: CommandTable, id: string): boolean {
  const entry = table.get(id);
  return entry !== undefined && !entry.disabled;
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

function replyText(reply: unknown): string {
  return typeof reply === "string" ? reply : "";
}

const ignoreFailure = (command: string, args: Record<string, unknown> = {}) => () => void invoke(command, args).catch(() => {});

export function buildCommandTable(state: ShellState, actions: ShellActions): CommandTable {
  const tree = state.tree !== null;
  const idle = !state.busy;
  const editable = tree && !state.privatized;
  const person = state.selectedPersonId;
  const relationship = currentRelationship(state);
  const dialog = (name: string, args?: Record<string, unknown>) => () => actions.openDialog({ dialog: name, args });
  const afterTreeChange = (work: () => Promise<unknown>) => () => void actions.runAction(work).then(actions.refreshTree);
  const history = (command: "undo" | "redo", done: string, nothing: string) =>
    afterTreeChange(async () => {
      const reply = replyText(await invoke(command));
      actions.setStatus(reply === "" ? nothing : `${done}${reply}`);
    });
  const preference = (key: string, value: string) => () => void actions.runAction(() => setPreferences({ [key]: value }));
  const inPeople = (name: string) => () => {
    actions.showWorkspace("people");
    actions.openDialog({ dialog: name });
  };

  const rows: [string, CommandEntry][] = [
    ["new", { run: dialog("TreeFileDialog", { mode: "new" }), disabled: !idle }],
    ["open", { run: dialog("TreeFileDialog", { mode: "open" }), disabled: !idle }],
    [
      "save",
      {
        run: () =>
          void actions.runAction(async () => {
            await invoke("save_tree");
            actions.setStatus(`Saved and checkpointed ${state.tree?.name ?? ""}`);
          }),
        disabled: !(tree && idle),
      },
    ],
    ["save-as", { run: dialog("TreeFileDialog", { mode: "save-as" }), disabled: !(tree && idle) }],
    ["undo", { run: history("undo", "Undid: ", "Nothing to undo"), disabled: !(editable && state.undoDepth > 0 && idle) }],
    ["redo", { run: history("redo", "Redid: ", "Nothing to redo"), disabled: !(editable && state.redoDepth > 0 && idle) }],
    ["find", { run: dialog("SearchDialog"), disabled: !(tree && idle) }],
    ["find-individual", { run: dialog("FindIndividualDialog"), disabled: !(tree && idle) }],
    ["manage-sources", { run: dialog("ManageSourcesDialog"), disabled: !(editable && idle) }],
    ["manage-repositories", { run: dialog("ManageRepositoriesDialog"), disabled: !(editable && idle) }],
    ["manage-relationships", { run: dialog("ManageRelationshipsDialog"), disabled: !(editable && idle) }],
    [
      "edit-person",
      { run: dialog("EditRecordDialog", { kind: "person", id: person }), disabled: !(editable && person !== null && idle) },
    ],
    [
      "edit-relationship",
      {
        run: dialog("EditRecordDialog", { kind: "relationship", id: relationship }),
        disabled: !(editable && relationship !== null && idle),
      },
    ],
    ["back", { run: () => actions.moveInTrail(-1), disabled: !(tree && state.canGoBack) }],
    ["forward", { run: () => actions.moveInTrail(1), disabled: !(tree && state.canGoForward) }],
    ["person-add", { run: inPeople("AddPersonDialog"), disabled: !(editable && idle) }],
    ["person-duplicates", { run: inPeople("DuplicatePeopleDialog"), disabled: !(editable && idle) }],
    ["export", { run: dialog("WorkflowDialog", { title: "Export GEDCOM" }), disabled: !(tree && idle) }],
    ["merge", { run: dialog("WorkflowDialog", { title: "Merge GEDCOM" }), disabled: !(editable && idle) }],
    [
      "privatize",
      { run: afterTreeChange(() => invoke("set_privatized", { on: !state.privatized })), disabled: !(tree && idle) },
    ],
    ["backup", { run: dialog("WorkflowDialog", { title: "Backup tree" }), disabled: !(tree && idle) }],
    ["restore", { run: dialog("WorkflowDialog", { title: "Restore backup" }), disabled: !idle }],
    [
      "close",
      {
        run: () =>
          void actions.runAction(async () => {
            await invoke("close_tree");
            actions.closedTree();
            actions.showWorkspace("plan");
          }),
        disabled: !(tree && idle),
      },
    ],
    ["migrate", { run: () => actions.showWorkspace("migration"), disabled: !idle }],
    ["tasks", { run: () => actions.showWorkspace("research"), disabled: !tree }],
    ["options", { run: dialog("OptionsDialog") }],
    ["tree-browser", { run: dialog("TreeBrowserDialog"), disabled: !idle }],
    ["date-calculator", { run: dialog("DateCalculatorDialog") }],
    ["relationship-calculator", { run: dialog("RelationshipCalculatorDialog", { first: person }), disabled: !tree }],
    ["soundex-calculator", { run: dialog("SoundexCalculatorDialog", { name: soundexSeed(state.selectedPersonNames) }) }],
    ...HOSTED_TOOLS.map((id): [string, CommandEntry] => [
      id,
      { run: () => actions.openTool(id), disabled: !(tree && idle && (id === "find-replace" || !state.privatized)) },
    ]),
    ...THEMES.map((theme): [string, CommandEntry] => [
      `theme-${theme.id}`,
      { run: preference("general.theme", theme.id), disabled: !idle },
    ]),
    ["interface-modern", { run: preference("general.interface", "modern"), disabled: !idle }],
    ["interface-classic", { run: preference("general.interface", "classic"), disabled: !idle }],
    ["spacing-comfortable", { run: preference("general.interfaceDensity", "comfortable"), disabled: !idle }],
    ["spacing-compact", { run: preference("general.interfaceDensity", "compact"), disabled: !idle }],
    [
      "view-tree",
      {
        run: () => {
          actions.showPeopleSubview("tree");
          actions.showWorkspace("people");
        },
      },
    ],
    [
      "view-profile",
      {
        run: () => {
          actions.showPeopleSubview("person");
          actions.showWorkspace("people");
        },
        disabled: !(tree && person !== null),
      },
    ],
    ["view-library", { run: () => actions.showWorkspace(state.lastLibrary) }],
    ["palette", { run: actions.openPalette, disabled: state.interface !== "modern" }],
    [
      "window-new",
      { run: () => void actions.runAction(() => invoke("open_window", { sameTree: true })), disabled: !(state.bridge && idle) },
    ],
    [
      "open-new-window",
      {
        run: () =>
          void actions.runAction(async () => {
            const path = await invoke<string | null>("choose_tree_path", { save: false });
            if (path) await invoke("open_window", { path });
          }),
        disabled: !(state.bridge && idle),
      },
    ],
    ["window-minimize", { run: ignoreFailure("minimize_window"), disabled: !state.bridge }],
    ["window-zoom", { run: ignoreFailure("zoom_window"), disabled: !state.bridge }],
    ["window-close", { run: ignoreFailure("close_window"), disabled: !state.bridge }],
    ["window-close-all", { run: ignoreFailure("close_all_windows"), disabled: !state.bridge }],
    ...allWorkspaces.map((workspace): [string, CommandEntry] => [
      `view-${workspace.id}`,
      { run: () => actions.showWorkspace(workspace.id) },
    ]),
  ];
  return new Map(rows);
}

// --- The menu model -------------------------------------------------------------------------

interface EntryOptions {
  checked?: boolean;
  shortcutText?: string;
}

function commandEntries(table: CommandTable, platform: Platform) {
  return (id: string, label: string, options: EntryOptions = {}): MenuEntry => {
    const entry = table.get(id);
    const shortcut =
      options.shortcutText !== undefined
        ? platformShortcutText(options.shortcutText, platform)
        : shortcutLabel(findShortcut(id, shortcutTable, platform), platform);
    return {
      id,
      label,
      disabled: !entry || Boolean(entry.disabled),
      run: () => runCommand(table, id),
      ...(shortcut !== undefined && { shortcut }),
      ...(options.checked !== undefined && { checked: options.checked }),
    };
  };
}

// The shell's own steps for entries outside the table.
export interface MenuActions {
  openRecentTree: (path: string) => void;
  clearRecentTrees: () => void;
  showAbout: () => void;
  openPrivacy: () => void;
}

function recentSubmenu(state: ShellState, menuActions: MenuActions): MenuItem[] {
  const trees: MenuItem[] = state.recentTrees.map((tree) => ({
    id: `recent:${tree.path}`,
    label: tree.name === "" ? tree.path : tree.name,
    disabled: !tree.exists,
    run: () => menuActions.openRecentTree(tree.path),
    ...(!tree.exists && { note: "— file not found" }),
  }));
  const none: MenuEntry = { id: "recent-none", label: "No recent trees", disabled: true, run: () => {} };
  const clear: MenuEntry = {
    id: "recent-clear",
    label: "Clear Menu",
    disabled: trees.length === 0,
    run: menuActions.clearRecentTrees,
  };
  return [...(trees.length > 0 ? trees : [none]), "separator", clear];
}

export function buildMenuModel(
  state: ShellState,
  table: CommandTable,
  menuActions: MenuActions,
  platform: Platform,
): AppMenu[] {
  const item = commandEntries(table, platform);
  const modern = state.interface === "modern";
  const windows: MenuItem[] = state.windows.map((window) => ({
    id: `window:${window.label}`,
    label: window.title,
    checked: window.current,
    disabled: false,
    run: () => void invoke("focus_window", { label: window.label }).catch(() => {}),
  }));
  return [
    {
      label: "File",
      items: [
        item("new", "New Tree…"),
        item("open", "Open…"),
        item("open-new-window", "Open in New Window…"),
        { id: "open-recent", label: "Open Recent", disabled: false, run: () => {}, submenu: recentSubmenu(state, menuActions) },
        item("tree-browser", "Tree Browser…"),
        item("save", "Save"),
        item("save-as", "Save As…"),
        "separator",
        { id: "import-gedcom", label: "Import GEDCOM…", disabled: state.busy, run: () => runCommand(table, "migrate") },
        item("merge", "Merge GEDCOM into This Tree…"),
        "separator",
        item("export", "Export GEDCOM…"),
        item("backup", "Backup…"),
        item("restore", "Restore Backup…"),
        item("privatize", "Privatize File", { checked: state.privatized }),
        "separator",
        item("close", "Close Tree"),
      ],
    },
    {
      label: "Edit",
      items: [
        item("undo", "Undo"),
        item("redo", "Redo"),
        "separator",
        item("edit-person", "Edit Person…"),
        item("edit-relationship", "Edit Relationship…"),
        item("person-duplicates", "Find Duplicate People…"),
        item("find-individual", "Find Individual…"),
        item("find", "Find…"),
        item("find-replace", "Find and Replace…"),
        "separator",
        item("manage-facts", "Manage Facts…"),
        item("manage-relationships", "Manage Relationships…"),
        item("manage-sources", "Manage Sources…"),
        item("manage-repositories", "Manage Repositories…"),
        item("historical-events", "Manage Historical Events…"),
      ],
    },
    {
      label: "View",
      items: [
        item("back", "Back"),
        item("forward", "Forward"),
        "separator",
        ...mainWorkspaces.map((workspace) => item(`view-${workspace.id}`, workspace.label)),
        "separator",
        {
          id: "theme-menu",
          label: "Theme",
          disabled: false,
          run: () => {},
          submenu: THEMES.map((theme) => item(`theme-${theme.id}`, theme.label, { checked: state.theme === theme.id })),
        },
        "separator",
        item("interface-modern", "Modern Interface", { checked: modern }),
        item("interface-classic", "Classic Interface", { checked: state.interface === "classic" }),
        ...(modern
          ? [
              "separator" as const,
              item("spacing-comfortable", "Comfortable Spacing", { checked: state.density === "comfortable" }),
              item("spacing-compact", "Compact Spacing", { checked: state.density === "compact" }),
              "separator" as const,
              item("palette", "Command Palette…", { shortcutText: "Ctrl+K" }),
            ]
          : []),
      ],
    },
    {
      label: "Person",
      items: [item("person-add", "Add Person…"), item("person-duplicates", "Find Duplicates…")],
    },
    {
      label: "Tools",
      items: [
        item("migrate", "Import / Migration Wizard…"),
        item("tasks", "Research Tasks & Tags…"),
        "separator",
        item("date-calculator", "Date Calculator…"),
        item("relationship-calculator", "Relationship Calculator…"),
        item("soundex-calculator", "Soundex Calculator…"),
        item("spell-check", "Global Spell Check…"),
        item("resolve-places", "Resolve All Place Names…"),
        "separator",
        item("convert-names", "Convert Names…"),
        item("sort-children", "Sort All Children By Birth…"),
        "separator",
        item("compact-file", "Compact File…"),
        item("user-information", "User Information…"),
        item("references", "References…"),
        "separator",
        item("options", "Options…"),
      ],
    },
    {
      label: "Window",
      items: [
        item("window-minimize", "Minimize"),
        item("window-zoom", "Zoom"),
        "separator",
        item("window-new", "New Window"),
        item("window-close", "Close Window"),
        item("window-close-all", "Close All"),
        ...(windows.length > 0 ? ["separator" as const, ...windows] : []),
      ],
    },
    {
      label: "Help",
      items: [
        {
          id: "about",
          label: `About ${PRODUCT_NAME}`,
          note: "— independent software; not Family Tree Maker",
          disabled: false,
          run: menuActions.showAbout,
        },
        { id: "privacy", label: "Privacy", disabled: false, run: menuActions.openPrivacy },
        {
          id: "check-updates",
          label: "Check for Updates…",
          disabled: !state.bridge,
          run: () => void invoke("check_for_updates").catch(() => {}),
        },
      ],
    },
  ];
}

// Depth first, submenu entries themselves excluded.
export function findMenuEntry(menus: readonly AppMenu[], id: string): MenuEntry | undefined {
  const search = (items: readonly MenuItem[]): MenuEntry | undefined => {
    for (const entry of items) {
      if (entry === "separator") continue;
      const found = entry.submenu ? search(entry.submenu) : entry.id === id ? entry : undefined;
      if (found) return found;
    }
    return undefined;
  };
  for (const menu of menus) {
    const found = search(menu.items);
    if (found) return found;
  }
  return undefined;
}
