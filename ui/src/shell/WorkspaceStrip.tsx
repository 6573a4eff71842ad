// The strip under the window's top: the tree selector, one tab per main workspace, and a marker
// for the workspaces that open from the menus. It only reports clicks as command ids.
import { ClassicIcon, Icon } from "../controls/Icon";
import type { ClassicIconName, IconName } from "../controls/icons";
import { classes, useModernLook } from "../controls/look";
import type { Platform } from "./commands/actions";
import { currentPlatform, findShortcut, shortcutLabel } from "./commands/shortcuts";
import { allWorkspaces, mainWorkspaces, type Workspace } from "./workspaces";
import "./shell.css";
import type { TreeInfo } from "../backend/records";

// Shown after the tabs, since the strip has no tab of their own.
const EXTRA_WORKSPACES = new Set(["research", "migration"]);

export interface WorkspaceStripProps {
  tree: TreeInfo | null;
  privatized: boolean;
  workspace: string;
  onCommand: (id: string) => void;
  platform?: Platform;
}

export function treeSelectorTitle(tree: TreeInfo | null, privatized: boolean): string {
  if (!tree) return "No tree open — use Plan or File → Open";
  return privatized ? `${tree.path} — privatized (File → Privatize File)` : tree.path;
}

export function workspaceTabTitle(workspace: Workspace, platform: Platform): string {
  const shortcut = shortcutLabel(findShortcut(`view-${workspace.id}`, undefined, platform), platform);
  return shortcut ? `${workspace.label} (${shortcut})` : workspace.label;
}

// Every main workspace has a drawing of its id in both sets.
function WorkspaceIcon({ id, modern }: { id: string; modern: boolean }) {
  const name = id as IconName & ClassicIconName;
  return <span className="ws-icon">{modern ? <Icon name={name} /> : <ClassicIcon name={name} />}</span>;
}

export function WorkspaceStrip({ tree, privatized, workspace, onCommand, platform = currentPlatform }: WorkspaceStripProps) {
  const modern = useModernLook();
  const extra = EXTRA_WORKSPACES.has(workspace) ? allWorkspaces.find((candidate) => candidate.id === workspace) : undefined;
  return (
    <nav className="workspace-strip no-print" aria-label="Workspaces">
      <button type="button" className="tree-selector" title={treeSelectorTitle(tree, privatized)} onClick={() => onCommand("view-plan")}>
        {tree ? <strong>{tree.name}</strong> : "No tree open"}
        <span className="tree-selector-mark" aria-hidden="true">
          ⌄
        </span>
      </button>
      {mainWorkspaces.map((entry) => {
        const active = entry.id === workspace;
        return (
          <button
            key={entry.id}
            type="button"
            className={classes("ws-tab", active && "active")}
            aria-current={active ? "page" : undefined}
            title={workspaceTabTitle(entry, platform)}
            onClick={() => onCommand(`view-${entry.id}`)}
          >
            <WorkspaceIcon id={entry.id} modern={modern} />
            <span className="ws-label">{entry.label}</span>
          </button>
        );
      })}
      {extra && (
        <span className="ws-extra" aria-current="page">
          {extra.label}
        </span>
      )}
    </nav>
  );
}
