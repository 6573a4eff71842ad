// The Plan workspace: the home page of the open tree (what it holds, whom to continue with, its
// research, its file and its backups, the file actions), or the welcome page while the window
// has none. The classic look draws its own tabs and cards.
import { useContext } from "react";
import type { RecordLink, TreeInfo } from "../backend/records";
import { Notice } from "../controls/Notice";
import { useModernLook } from "../controls/look";
import { ChangeListContext } from "../records/changeListSlot";
import { ResearchTaskList } from "../records/ResearchTaskList";
import { statCount } from "../format/counts";
import { PlanBackups } from "./PlanBackups";
import { PlanClassic } from "./PlanClassic";
import { PlanPerson } from "./PlanPerson";
import { PlanWelcome } from "./PlanWelcome";
import { backupsProps, HomePersonChoice, savedDay, usePlanHome, type TreeFileInfo } from "./planHome";
import { continueWith, fileSizeText, PRIVATIZED_TEXT } from "./planText";
import "./plan.css";

export interface RecentPlanPerson {
  id: number;
  name: string;
}

export interface PlanWorkspaceProps {
  tree: TreeInfo | null;
  revision: number;
  backupsRevision: number;
  selectedPersonId: number | null;
  selectedPersonName: string | null;
  recentPeople: readonly RecentPlanPerson[];
  onPerson: (id: number) => void;
  onRecordLink: (link: RecordLink) => void;
  onOpened: () => void;
  onFileAction: (command: string) => void;
  onRecentTreesChanged: () => void;
}

export function PlanWorkspace(props: PlanWorkspaceProps) {
  const modern = useModernLook();
  if (!modern) return <PlanClassic {...props} />;
  if (!props.tree) return <PlanWelcome {...props} />;
  return <PlanHome {...props} tree={props.tree} />;
}

const FILE_ACTIONS: readonly [command: string, label: string][] = [
  ["save-as", "Save As…"],
  ["export", "Export GEDCOM…"],
  ["migrate", "Import…"],
  ["privatize", ""],
  ["tree-browser", "Tree Browser…"],
  ["open", "Open another tree…"],
  ["new", "New tree…"],
  ["close", "Close"],
];

function FileActions({ privatized, onFileAction }: { privatized: boolean; onFileAction: (command: string) => void }) {
  return (
    <section className="plan-side-section" aria-label="File">
      <h2 className="m-heading">File</h2>
      <div className="plan-links plan-links--column">
        {FILE_ACTIONS.map(([command, label]) => (
          <button key={command} type="button" className="m-link-btn" onClick={() => onFileAction(command)}>
            {command === "privatize" ? (privatized ? "Stop privatizing" : "Privatize file") : label}
          </button>
        ))}
      </div>
    </section>
  );
}

// The current person, then the recently visited ones, or a way to begin without them.
function ContinueWith({ tree, revision, selectedPersonId, selectedPersonName, recentPeople, onPerson, onFileAction }: PlanWorkspaceProps & { tree: TreeInfo }) {
  const people = continueWith(selectedPersonId, recentPeople);
  const names = new Map(recentPeople.map((person) => [person.id, person.name]));
  const noPeople = !statCount(tree.stats, "persons");
  return (
    <section aria-label="Continue with">
      <h2 className="m-heading">Continue with</h2>
      {people.length === 0 ? (
        <p className="m-meta">
          {noPeople ? "No people yet." : "No one opened yet."}{" "}
          <button
            type="button"
            className="m-link-btn"
            disabled={noPeople && tree.privatized}
            onClick={() => onFileAction(noPeople ? "person-add" : "view-tree")}
          >
            {noPeople ? "Add the first person" : "Open the tree"}
          </button>
        </p>
      ) : (
        <ul className="plan-list">
          {people.map((entry) => (
            <li key={entry.id}>
              <PlanPerson id={entry.id} revision={revision} fallbackName={names.get(entry.id) ?? selectedPersonName ?? undefined} onPerson={onPerson} />
              {entry.current && <span className="m-badge">current</span>}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

interface TreeFactsProps {
  file: TreeFileInfo | null;
  folder: string | null;
  homeId: number | null;
  revision: number;
  onPerson: (id: number) => void;
  onChangeHome: () => void;
}

function TreeFacts({ file, folder, homeId, revision, onPerson, onChangeHome }: TreeFactsProps) {
  return (
    <section className="plan-side-section" aria-label="This tree">
      <h2 className="m-heading">This tree</h2>
      <dl className="plan-facts">
        <dt>File</dt>
        <dd title={folder ? `Tree folder: ${folder}` : undefined}>{file?.path ?? "—"}</dd>
        <dt>Created</dt>
        <dd>{savedDay(file?.created_at)}</dd>
        <dt>Saved</dt>
        <dd>
          {savedDay(file?.modified_at)} · {fileSizeText(file?.size)}
        </dd>
        <dt>Home person</dt>
        <dd>
          {homeId !== null ? <PlanPerson id={homeId} revision={revision} onPerson={onPerson} /> : "—"}{" "}
          <button type="button" className="m-link-btn" onClick={onChangeHome}>
            Change…
          </button>
        </dd>
      </dl>
    </section>
  );
}

function PlanHome(props: PlanWorkspaceProps & { tree: TreeInfo }) {
  const { tree, revision, onPerson } = props;
  const home = usePlanHome(tree, revision, props.backupsRevision);
  const { file, folder, homeId, backups, lead } = home;
  const RecentChanges = useContext(ChangeListContext);
  return (
    <div className="m-page plan-page plan-home">
      <div className="plan-main">
        <h1 className="m-title">{tree.name || "Untitled tree"}</h1>
        <Notice error={home.error} onDismiss={home.action.clearError} />
        <p className="plan-lead">
          {lead.head}
          <span className={lead.warning ? "plan-warning" : undefined}>{lead.backup}</span>.
        </p>
        {tree.privatized && <p className="plan-warning">{PRIVATIZED_TEXT}</p>}
        <ContinueWith {...props} />
        <ResearchTaskList
          revision={revision}
          personId={props.selectedPersonId}
          personName={props.selectedPersonName}
          compact
          onRecordLink={props.onRecordLink}
          onShowAll={() => props.onFileAction("tasks")}
        />
        {RecentChanges && <RecentChanges revision={revision} onPerson={onPerson} brief />}
      </div>
      <aside className="plan-side">
        <TreeFacts file={file} folder={folder} homeId={homeId} revision={revision} onPerson={onPerson} onChangeHome={() => home.setChoosingHome(true)} />
        <PlanBackups {...backupsProps(home, props.onFileAction)} modern />
        <FileActions privatized={tree.privatized === true} onFileAction={props.onFileAction} />
      </aside>
      <HomePersonChoice home={home} />
    </div>
  );
}
