// The Plan home page while the window has no tree: the ways to start one and the trees opened
// before, with a way to drop those whose file has gone.
import { PRODUCT_NAME } from "../format/text";
import { RecentTrees } from "./RecentTrees";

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
  return (
    <div className="m-page plan-page">
      <h1 className="m-title">Welcome to {PRODUCT_NAME}</h1>
      <p>Family trees are kept as files on this computer. Start a new one, or open, import or restore a tree you already have.</p>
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
        <RecentTrees emptyText="Trees you open appear here." onOpened={onOpened} onRecentTreesChanged={onRecentTreesChanged} />
      </section>
    </div>
  );
}
