// What a window of the modern look shows while it has no tree: the ways to get one and the
// trees opened before. It changes nothing itself; every button goes through the shell.
import { classes } from "../controls/look";
import { commandEnabled, type CommandTable } from "./commands/commandTable";
import "./shell.css";
import type { RecentTree } from "../backend/records";

export const LANDING_ACTIONS: readonly { id: string; label: string }[] = [
  { id: "new", label: "New tree…" },
  { id: "open", label: "Open tree…" },
  { id: "migrate", label: "Import GEDCOM or Family Tree Maker…" },
  { id: "tree-browser", label: "Tree Browser…" },
  { id: "restore", label: "Restore backup…" },
];

export interface NoTreeLandingProps {
  commands: CommandTable;
  onCommand: (id: string) => void;
  recentTrees: readonly RecentTree[];
  onOpenRecentTree: (path: string) => void;
}

function RecentTrees({ trees, onOpen }: { trees: readonly RecentTree[]; onOpen: (path: string) => void }) {
  if (trees.length === 0) return <p className="m-meta">Trees you open will appear here.</p>;
  return (
    <ul className="modern-welcome-list">
      {trees.map((tree) => {
        // A tree the back end did not mark counts as present.
        const missing = tree.exists === false;
        return (
          <li key={tree.path}>
            <button type="button" className="m-list-row" title={tree.path} disabled={missing} onClick={() => onOpen(tree.path)}>
              <span>{tree.name || tree.path}</span>
              <span className="modern-welcome-path">{tree.path}</span>
              {missing && <span className="m-badge m-badge--warning">File not found</span>}
            </button>
          </li>
        );
      })}
    </ul>
  );
}

export function NoTreeLanding({ commands, onCommand, recentTrees, onOpenRecentTree }: NoTreeLandingProps) {
  return (
    <div className="m-page modern-welcome">
      <h1 className="m-title">No family tree open</h1>
      <p className="modern-welcome-text">Create a tree, open one from this computer, or import records from another program.</p>
      <div className="modern-welcome-actions">
        {LANDING_ACTIONS.map((action, index) => (
          <button
            key={action.id}
            type="button"
            className={classes("m-btn", index === 0 && "m-btn--primary")}
            disabled={!commandEnabled(commands, action.id)}
            onClick={() => onCommand(action.id)}
          >
            {action.label}
          </button>
        ))}
      </div>
      <section aria-label="Recent trees">
        <h2 className="m-heading">Recent trees</h2>
        <RecentTrees trees={recentTrees} onOpen={onOpenRecentTree} />
      </section>
    </div>
  );
}
