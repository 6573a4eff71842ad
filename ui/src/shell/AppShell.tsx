// The root view of every window: its picture of the back end (the tree hook), where it is (the
// navigation), the one command table with the menus, shortcuts and native menu built on it, and
// the page from top to bottom: menu bar, workspace strip, content, status bar and dialogs.
import { useCallback, useEffect, useRef, useState } from "react";
import { backendAvailable, invoke, useCommandAction } from "../backend/bridge";
import type { TreeInfo } from "../backend/records";
import { selectedPersonName } from "../format/personNames";
import { loadUserPreferences, usePreference, usePreferencesVersion } from "../prefs/settingsStore";
import { resolveTheme, useLookAttributes, useSystemDark } from "../prefs/themes";
import type { DialogRequest, ShellActions, ShellState } from "./commands/actions";
import { ABOUT_TEXT, buildCommandTable, buildMenuModel, runCommand, type MenuActions } from "./commands/commandTable";
import { useMenuCommands, useNativeMenu } from "./commands/nativeMenu";
import { currentPlatform, useShortcutKeys } from "./commands/shortcuts";
import { NO_DIALOGS, withDialog, withoutTreeDialogs, type DialogState } from "./dialogState";
import { MenuBar } from "./MenuBar";
import { breadcrumbFor, ModernTopBar } from "./ModernTopBar";
import { useNavigation, type Navigation } from "./navigation";
import { ShellContent } from "./ShellContent";
import { ShellDialogs } from "./ShellDialogs";
import { publishTreeRevision, useShellTree } from "./shellTree";
import { StatusBar } from "./StatusBar";
import { WorkspaceStrip } from "./WorkspaceStrip";

export function AppShell() {
  usePreferencesVersion();
  useLookAttributes();
  const [look] = usePreference("general.interface");
  const [density] = usePreference("general.interfaceDensity");
  const [theme] = usePreference("general.theme");
  const systemDark = useSystemDark();
  const modern = look === "modern";
  const action = useCommandAction();
  const [dialogs, setDialogs] = useState<DialogState>(NO_DIALOGS);
  const navigation = useRef<Navigation | null>(null);

  const shell = useShellTree({
    get selectedPersonId() {
      return navigation.current?.selectedRef.current ?? null;
    },
    resetNavigation: () => navigation.current?.resetNavigation(),
    treeReplaced: (tree: TreeInfo | null) => {
      setDialogs(withoutTreeDialogs);
      navigation.current?.setShownRelationship(null);
      if (tree) void navigation.current?.chooseFirstPerson(tree);
    },
  });
  const nav = useNavigation({
    currentTree: shell.currentTree,
    drawnTree: shell.tree,
    personDetail: shell.personDetail,
    revision: shell.revision,
    generation: shell.generation,
    modern,
    loadPerson: shell.loadPerson,
    dropPersonLoads: shell.dropPersonLoads,
    setStatus: shell.setStatus,
    openRepository: () => setDialogs((state) => ({ ...state, manager: "repositories" })),
  });
  navigation.current = nav;

  useEffect(() => publishTreeRevision(shell.revision), [shell.revision]);
  useEffect(() => {
    loadUserPreferences()
      .catch(() => {})
      .finally(() => void navigation.current?.preferencesLoaded());
  }, []);

  const runAction = useCallback(async (work: () => Promise<unknown>) => void (await action.run(work)), [action.run]);
  const openDialog = useCallback((request: DialogRequest) => setDialogs((state) => withDialog(state, request)), []);

  const detail = shell.personDetail;
  const state: ShellState = {
    tree: shell.tree,
    privatized: Boolean(shell.tree?.privatized),
    busy: action.busy,
    undoDepth: shell.history.undo,
    redoDepth: shell.history.redo,
    selectedPersonId: nav.selectedPersonId,
    selectedPersonNames: detail?.names ?? [],
    selectedPersonCouples: detail?.spouses?.map((spouse) => spouse.relationship_id) ?? [],
    shownRelationship: nav.shownRelationship,
    canGoBack: nav.canGoBack,
    canGoForward: nav.canGoForward,
    interface: look,
    density,
    theme,
    recentTrees: shell.recentTrees,
    windows: shell.windows,
    bridge: backendAvailable,
    lastLibrary: nav.lastLibrary,
  };
  const actions: ShellActions = {
    openDialog,
    openTool: (id) => setDialogs((current) => ({ ...current, tool: id })),
    openPalette: () => setDialogs((current) => ({ ...current, palette: true })),
    showWorkspace: nav.showWorkspace,
    showPeopleSubview: nav.setPeopleSubview,
    moveInTrail: nav.moveInTrail,
    runAction,
    setStatus: shell.setStatus,
    closedTree: () => shell.applyTreeInfo(null),
  };
  const menuActions: MenuActions = {
    openRecentTree: (path) => void shell.openRecentTree(path, runAction),
    clearRecentTrees: () => void runAction(() => invoke("clear_recent_trees")).then(shell.refreshRecentTrees),
    showAbout: () => shell.setStatus(ABOUT_TEXT),
    openPrivacy: () => setDialogs((current) => ({ ...current, privacy: true })),
  };
  const table = buildCommandTable(state, actions);
  const menus = buildMenuModel(state, table, menuActions, currentPlatform);
  const native = useNativeMenu(menus, backendAvailable);
  useMenuCommands(menus);
  const run = (id: string) => runCommand(table, id);
  useShortcutKeys(run, native === true);
  const menuBar = native !== true && <MenuBar menus={menus} />;
  const setPaletteOpen = useCallback((open: boolean) => setDialogs((current) => ({ ...current, palette: open })), []);

  return (
    <div className="app-shell">
      {modern ? (
        <ModernTopBar
          workspace={nav.workspace}
          breadcrumb={breadcrumbFor(nav.workspace, nav.peopleSubview, detail ? selectedPersonName(detail) : null)}
          tree={shell.tree}
          privatized={state.privatized}
          appliedTheme={resolveTheme(theme, systemDark).base}
          chosenTheme={theme}
          commands={table}
          runCommand={run}
          menuBar={menuBar || null}
          menus={menus}
          paletteOpen={dialogs.palette}
          setPaletteOpen={setPaletteOpen}
          openPerson={shell.tree ? nav.openPerson : undefined}
        />
      ) : (
        menuBar
      )}
      <WorkspaceStrip tree={shell.tree} privatized={state.privatized} workspace={nav.workspace} onCommand={run} />
      <ShellContent
        modern={modern}
        shell={shell}
        nav={nav}
        table={table}
        run={run}
        runAction={runAction}
        error={action.error}
        clearError={action.clearError}
        bridge={backendAvailable}
      />
      <StatusBar
        modern={modern}
        busy={action.busy}
        status={shell.status}
        tree={shell.tree}
        commands={table}
        onCommand={run}
        undoDepth={shell.history.undo}
        redoDepth={shell.history.redo}
        person={detail}
        onOpenPerson={nav.openPerson}
      />
      <ShellDialogs dialogs={dialogs} setDialogs={setDialogs} shell={shell} nav={nav} run={run} />
    </div>
  );
}
