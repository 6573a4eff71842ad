// The Plan home page in the classic look: a "New Tree" tab with the ways to start, open or
// restore a tree, and a "Current Tree" tab with the open tree's cards, its tasks and its
// change log.
import { useContext, useState } from "react";
import { useCommandQuery } from "../backend/bridge";
import type { LoadedPerson, RecordLink, TreeInfo } from "../backend/records";
import { Card } from "../controls/Card";
import { EmptyState } from "../controls/EmptyState";
import { Notice } from "../controls/Notice";
import { backupText } from "../format/backups";
import { formatCount, statCount } from "../format/counts";
import { PRODUCT_NAME } from "../format/text";
import { ChangeListContext } from "../records/changeListSlot";
import { RecordTabs } from "../records/RecordTabs";
import { RestorePanelContext } from "../records/restorePanelSlot";
import { ResearchTaskList } from "../records/ResearchTaskList";
import { PlanBackups } from "./PlanBackups";
import { backupsProps, HomePersonChoice, savedDay, usePlanHome } from "./planHome";
import { classicPersonText, fileSizeText } from "./planText";
import { RecentTrees } from "./RecentTrees";

export interface PlanClassicProps {
  tree: TreeInfo | null;
  revision: number;
  backupsRevision: number;
  selectedPersonId: number | null;
  selectedPersonName: string | null;
  onPerson: (id: number) => void;
  onRecordLink: (link: RecordLink) => void;
  onOpened: () => void;
  onFileAction: (command: string) => void;
  onRecentTreesChanged: () => void;
}

type PlanTab = "new" | "current";

export function PlanClassic(props: PlanClassicProps) {
  const [tab, setTab] = useState<PlanTab>(props.tree ? "current" : "new");
  const tabs = [
    { key: "new" as const, label: "New Tree" },
    { key: "current" as const, label: "Current Tree" },
  ];
  return (
    <div className="plan-classic">
      <RecordTabs label="Plan" tabs={tabs} selected={tab} onSelect={setTab}>
        {tab === "new" && <NewTreeTab {...props} />}
        {tab === "current" && (props.tree ? <CurrentTreeTab {...props} tree={props.tree} /> : <NoTree />)}
      </RecordTabs>
    </div>
  );
}

function NoTree() {
  return <EmptyState title="No tree is open" text="Open a tree from New Tree, File → Open or File → Tree Browser to see its summary, tasks and change log." />;
}

function ActionButtons({ actions, onFileAction }: { actions: readonly [string, string][]; onFileAction: (command: string) => void }) {
  return (
    <div className="plan-links">
      {actions.map(([command, label]) => (
        <button key={command} type="button" onClick={() => onFileAction(command)}>
          {label}
        </button>
      ))}
    </div>
  );
}

function NewTreeTab({ tree, onOpened, onFileAction, onRecentTreesChanged }: PlanClassicProps) {
  const RestorePanel = useContext(RestorePanelContext);
  return (
    <div className="plan-classic-cards">
      <header className="plan-classic-head">
        <h2>Local family tree</h2>
        <p className="plan-classic-name">{tree?.name || `Welcome to ${PRODUCT_NAME}`}</p>
        <p className="hint">Create, open, and safeguard your research.</p>
        <ActionButtons actions={[["tree-browser", "Tree Browser…"], ["open", "Open tree"], ["new", "New tree"]]} onFileAction={onFileAction} />
      </header>
      <Card title="Start your family tree">
        <p>Create a new .kvr file, then use Add Person to enter what you know. To bring in a GEDCOM or Family Tree Maker file, use File → Import.</p>
        <ActionButtons actions={[["new", "New tree…"], ["migrate", "Import…"]]} onFileAction={onFileAction} />
      </Card>
      <Card title="Recent trees">
        <RecentTrees emptyText="Opened trees appear here." onOpened={onOpened} onRecentTreesChanged={onRecentTreesChanged} />
      </Card>
      {RestorePanel && (
        <Card title="Restore backup">
          <RestorePanel onRestored={onOpened} autoFocus={false} />
        </Card>
      )}
    </div>
  );
}

function HomePersonLine({ id, revision }: { id: number | null; revision: number }) {
  const person = useCommandQuery<LoadedPerson>("get_person", { id }, revision, id !== null);
  if (id === null) return <>No people yet</>;
  return <>{person.data ? classicPersonText(person.data) : "…"}</>;
}

type Facts = readonly [label: string, value: string][];

function FactList({ facts }: { facts: Facts }) {
  return (
    <dl className="plan-facts">
      {facts.map(([label, value]) => (
        <div key={label} className="plan-fact">
          <dt>{label}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

function count(tree: TreeInfo, key: string): string {
  return formatCount(statCount(tree.stats, key) ?? 0);
}

function CurrentTreeTab(props: PlanClassicProps & { tree: TreeInfo }) {
  const { tree, revision, selectedPersonId, onPerson, onFileAction } = props;
  const home = usePlanHome(tree, revision, props.backupsRevision);
  const [lower, setLower] = useState<"tasks" | "changes">("tasks");
  const Changes = useContext(ChangeListContext);
  const about: Facts = [
    ["People:", count(tree, "persons")],
    ["Marriages:", count(tree, "marriages")],
    ["File size:", fileSizeText(home.file?.size)],
    ["Creation date:", savedDay(home.file?.created_at)],
    ["Last saved:", savedDay(home.file?.modified_at)],
    ["Last backup:", backupText(home.backups?.last_success ?? null)],
  ];
  const records: Facts = [
    ["Facts", count(tree, "facts")],
    ["Sources", count(tree, "master_sources")],
    ["Citations", count(tree, "citations")],
    ["Media", count(tree, "media")],
  ];
  return (
    <div className="plan-home plan-classic-cards">
      <Notice error={home.error} onDismiss={home.action.clearError} />
      <Card
        title="About This Family Tree"
        actions={
          <button type="button" onClick={() => home.setChoosingHome(true)}>
            Home person…
          </button>
        }
      >
        <p className="plan-classic-person">
          <HomePersonLine id={home.homeId} revision={revision} />{" "}
          <button type="button" aria-label="Go to the home person" title="Go to the home person" disabled={home.homeId === null} onClick={() => home.homeId !== null && onPerson(home.homeId)}>
            ➜
          </button>
        </p>
        <p className="plan-classic-person">
          Current person: {selectedPersonId === null ? "None" : props.selectedPersonName || `Person #${selectedPersonId}`}{" "}
          <button type="button" aria-label="Go to the current person" title="Go to the current person" disabled={selectedPersonId === null} onClick={() => selectedPersonId !== null && onPerson(selectedPersonId)}>
            ➜
          </button>
        </p>
        <FactList facts={about} />
      </Card>
      <Card title="Active document">
        <p className="plan-classic-path">{home.file?.path ?? tree.path}</p>
        {home.folder && <p>Tree folder: {home.folder}</p>}
        <p className="hint">Copied media is kept in its media folder. Backups and exports default to folders alongside the tree.</p>
        <FactList facts={records} />
        <p className="hint">Edits are saved transactionally in SQLite. Save checkpoints the active .kvr document.</p>
        <ActionButtons actions={[["save-as", "Save As…"], ["export", "Export…"]]} onFileAction={onFileAction} />
      </Card>
      <PlanBackups {...backupsProps(home, onFileAction)} modern={false} />
      <RecordTabs
        label="Tree work"
        tabs={[
          { key: "tasks", label: "Tasks" },
          { key: "changes", label: "Change Log" },
        ]}
        selected={lower}
        onSelect={setLower}
      >
        {lower === "tasks" && (
          <ResearchTaskList revision={revision} personId={selectedPersonId} personName={props.selectedPersonName} compact onRecordLink={props.onRecordLink} />
        )}
        {lower === "changes" && Changes && <Changes revision={revision} onPerson={onPerson} />}
      </RecordTabs>
      <HomePersonChoice home={home} />
    </div>
  );
}
