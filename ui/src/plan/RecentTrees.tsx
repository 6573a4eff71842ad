// The trees opened before, each opened by a click, with a way to drop those whose file has gone.
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import type { RecentTree } from "../backend/records";
import { Notice } from "../controls/Notice";

export interface RecentTreesProps {
  emptyText: string;
  onOpened: () => void;
  onRecentTreesChanged: () => void;
}

export function RecentTrees({ emptyText, onOpened, onRecentTreesChanged }: RecentTreesProps) {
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
    <>
      <Notice error={action.error ?? recent.error} onDismiss={action.clearError} />
      {trees.length === 0 && <p className="m-meta">{emptyText}</p>}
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
    </>
  );
}
