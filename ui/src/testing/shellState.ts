// A window's shell state and actions for tests of the command table and the menus.
import { vi } from "vitest";
import type { ShellActions, ShellState } from "../shell/commands/actions";
import type { MenuActions } from "../shell/commands/commandTable";

export function shellState(overrides: Partial<ShellState> = {}): ShellState {
  return {
    tree: { path: "/trees/smith.kvr", name: "Smith" },
    privatized: false,
    busy: false,
    undoDepth: 1,
    redoDepth: 1,
    selectedPersonId: 7,
    selectedPersonNames: [{ surname: "Smith", preferred: true }],
    selectedPersonCouples: [30],
    shownRelationship: null,
    canGoBack: true,
    canGoForward: true,
    interface: "modern",
    density: "comfortable",
    theme: "system",
    recentTrees: [],
    windows: [],
    bridge: true,
    lastLibrary: "sources",
    ...overrides,
  };
}

export function shellActions(): ShellActions {
  return {
    openDialog: vi.fn(),
    openTool: vi.fn(),
    openPalette: vi.fn(),
    showWorkspace: vi.fn(),
    showPeopleSubview: vi.fn(),
    moveInTrail: vi.fn(),
    runAction: vi.fn(async (work: () => Promise<unknown>) => {
      await work();
    }),
    setStatus: vi.fn(),
    closedTree: vi.fn(),
  };
}

export function menuActions(): MenuActions {
  return { openRecentTree: vi.fn(), clearRecentTrees: vi.fn(), showAbout: vi.fn(), openPrivacy: vi.fn() };
}
