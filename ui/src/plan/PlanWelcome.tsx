// The Plan home page while the window has no tree: the ways to start one and the trees opened
// before, with a way to drop those whose file has gone.
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import type { RecentTree } from "../backend/records";
import { Notice } from "../controls/Notice";
import { PRODUCT_NAME } from "../format/text";

const START_ACTIONS: readonly [command: string, label: string][] = [
  ["new", "Start a new tree…"],
  ["open", "Open…"],
  ["migrate", "Import…"],
  ["restore", "Restore…"],
  ["tree-browser", "Tree Browser…"],
];

export interface PlanWelcomeProps {
  onOpened: () => void;
  onFileAction: (command: string) => void;
  onRecentTreesChanged: () => void;
}

export function PlanWelcome({ onOpened, onFileAction, onRecentTreesChanged }: PlanWelcomeProps) {
  const recent = useCommandQuery<RecentTree[] | null>("recent_trees");
  const action = useCommandAction();
  const open = (path: string) =>
    void action.run(async () => {
      await invoke("open_tree", { path });
      onOpened();
    });
  const remove = (path: string) =>
    void action.run(async () => {
      await invoke("remove_recent_tree", { path });
      recent.refresh();
      onRecentTreesChanged();
    });
  const trees = recent.data ?? [];
  return (
    <div className="m-page plan-page">
      <h1 className="m-title">Welcome to {PRODUCT_NAME}</h1>
      <p>Family trees are kept as files on this computer. Start a new one, or open, import or restore a tree you already have.</p>
      <Notice error={action.error ?? recent.error} onDismiss={action.clearError} />
      <section aria-label="Start a new tree">
        <h2 className="m-heading">Start a new tree</h2>
        <p className="m-meta">
          Give the tree a name and choose where its file is kept; then add the first person. To bring in a GEDCOM or Family Tree Maker
          file, import it instead.
        </p>
        <div className="plan-links">
          {START_ACTIONS.map(([command, label], index) => (
            <button key={command} type="button" className={index === 0 ? "m-btn m-btn--primary" : "m-btn"} onClick={() => onFileAction(command)}>
              {label}
            </button>
          ))}
        </div>
      </section>
      <section aria-label="Recent trees">
        <h2 className="m-heading">Recent trees</h2>
        {trees.length === 0 && <p className="m-meta">Trees you open appear here.</p>}
        <ul className="plan-list">
          {trees.map((tree) => (
            <li key={tree.path}>
              <button type="button" className="m-link-btn" disabled={tree.exists === false || action.busy} onClick={() => open(tree.path)}>
                {tree.name || tree.path}
              </button>
              <span className="m-meta"> {tree.path}</span>
              {tree.exists === false && (
                <p className="plan-warning">
                  File not found — it may have been moved, renamed or deleted.{" "}
                  <button type="button" className="m-link-btn" disabled={action.busy} onClick={() => remove(tree.path)}>
                    Remove from list
                  </button>
                </p>
              )}
            </li>
          ))}
        </ul>
      </section>
    </div>
  );
}
