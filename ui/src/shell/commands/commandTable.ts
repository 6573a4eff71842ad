// The one table of commands of a window, built from the command records on every render, and
// the seven menus built on it. Every surface (menus, native menu, shortcuts, top bar, palette,
// view buttons) ends in `runCommand` or in an entry's own `run`, so a disabled command never runs.
import { invoke } from "../../backend/bridge";
import { PRODUCT_NAME } from "../../format/text";
import { THEMES } from "../../prefs/themes";
import { mainWorkspaces } from "../workspaces";
import { ACTIONS, actionContext, actionRecord, type Platform, type ShellActions, type ShellState } from "./actions";
import { commandKeyText } from "./shortcuts";

export interface CommandEntry {
  run: () => void;
  disabled?: boolean;
  refused?: () => void;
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

export const ABOUT_TEXT =
  `${PRODUCT_NAME} is an independent genealogy application. Research into compatibility with Family Tree Maker ` +
  "drives its interface; it includes no proprietary code, artwork or services of Family Tree Maker.";

export function runCommand(table: CommandTable, id: string): void {
  const entry = table.get(id);
  if (!entry) return;
  if (entry.disabled) entry.refused?.();
  else entry.run();
}

// What a button of the command shows: an unknown id counts as disabled.
export function commandEnabled(table: CommandTable, id: string): boolean {
  const entry = table.get(id);
  return entry !== undefined && !entry.disabled;
}

export function buildCommandTable(state: ShellState, actions: ShellActions): CommandTable {
  const context = actionContext(state, actions);
  return new Map(
    ACTIONS.map((action) => [
      action.id,
      {
        run: () => action.run(context),
        disabled: !(action.enabled?.(context) ?? true),
        ...(action.refused && { refused: () => action.refused!(context) }),
      },
    ]),
  );
}

// --- The menu model -------------------------------------------------------------------------

interface EntryOptions {
  checked?: boolean;
  // Another wording where the command appears a second time.
  label?: string;
}

// A command's entry, with the label and key of its record.
function commandEntries(table: CommandTable, platform: Platform) {
  return (id: string, options: EntryOptions = {}): MenuEntry => {
    const entry = table.get(id);
    const shortcut = commandKeyText(id, platform);
    return {
      id,
      label: options.label ?? actionRecord(id)?.label ?? id,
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
        item("new"),
        item("open"),
        item("open-new-window"),
        { id: "open-recent", label: "Open Recent", disabled: false, run: () => {}, submenu: recentSubmenu(state, menuActions) },
        item("tree-browser"),
        item("save"),
        item("save-as"),
        "separator",
        { id: "import-gedcom", label: "Import GEDCOM…", disabled: state.busy, run: () => runCommand(table, "migrate") },
        item("merge"),
        "separator",
        item("export"),
        item("backup"),
        item("restore"),
        item("privatize", { checked: state.privatized }),
        "separator",
        item("close"),
      ],
    },
    {
      label: "Edit",
      items: [
        item("undo"),
        item("redo"),
        "separator",
        item("edit-person"),
        item("edit-relationship"),
        item("person-duplicates"),
        item("find-individual"),
        item("find"),
        item("find-replace"),
        "separator",
        item("manage-facts"),
        item("manage-relationships"),
        item("manage-sources"),
        item("manage-repositories"),
        item("historical-events"),
      ],
    },
    {
      label: "View",
      items: [
        item("back"),
        item("forward"),
        "separator",
        ...mainWorkspaces.map((workspace) => item(`view-${workspace.id}`)),
        "separator",
        {
          id: "theme-menu",
          label: "Theme",
          disabled: false,
          run: () => {},
          submenu: THEMES.map((theme) => item(`theme-${theme.id}`, { checked: state.theme === theme.id })),
        },
        "separator",
        item("interface-modern", { checked: modern }),
        item("interface-classic", { checked: state.interface === "classic" }),
        ...(modern
          ? [
              "separator" as const,
              item("spacing-comfortable", { checked: state.density === "comfortable" }),
              item("spacing-compact", { checked: state.density === "compact" }),
              "separator" as const,
              item("palette"),
            ]
          : []),
      ],
    },
    {
      label: "Person",
      items: [item("person-add"), item("person-duplicates", { label: "Find Duplicates…" })],
    },
    {
      label: "Tools",
      items: [
        item("migrate"),
        item("tasks"),
        "separator",
        item("date-calculator"),
        item("relationship-calculator"),
        item("soundex-calculator"),
        item("spell-check"),
        item("resolve-places"),
        "separator",
        item("convert-names"),
        item("sort-children"),
        "separator",
        item("compact-file"),
        item("user-information"),
        item("references"),
        "separator",
        item("options"),
      ],
    },
    {
      label: "Window",
      items: [
        item("window-minimize"),
        item("window-zoom"),
        "separator",
        item("window-new"),
        item("window-close"),
        item("window-close-all"),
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
