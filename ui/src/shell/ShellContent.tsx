// The content area of a window: the modern look's library tabs and page heads, the notices, and
// the workspace body, chosen by the first row of the table below that applies. Views that belong
// to one tree are keyed by its generation, so nothing of one tree survives into the next.
import { EmptyState } from "../controls/EmptyState";
import { Notice } from "../controls/Notice";
import { selectedPersonName } from "../format/personNames";
import { FILTER_VIEWS } from "../filters/filterViews";
import { MediaWorkspace } from "../media/MediaWorkspace";
import { PeopleWorkspace } from "../people/PeopleWorkspace";
import { PlacesWorkspace } from "../places/PlacesWorkspace";
import { PublishWorkspace } from "../publish/PublishWorkspace";
import { MediaAttachmentList } from "../records/MediaAttachmentList";
import { RecordLinksAndTasks } from "../records/RecordLinksAndTasks";
import { ChangeListContext } from "../records/changeListSlot";
import { RestorePanelContext } from "../records/restorePanelSlot";
import { FactTypeEditorContext } from "../records/factTypeEditor";
import { FilterViewsContext } from "../records/indexFilter";
import { ChangeList } from "../search/ChangeList";
import { EditFactTypeDialog } from "../tools/EditFactTypeDialog";
import { RecordLinksAndTasksContext, RecordMediaContext } from "../sources/recordExtras";
import type { CommandTable } from "./commands/commandTable";
import { LibraryTabs, libraryCounts } from "./LibraryTabs";
import { isLibrary, type Navigation } from "./navigation";
import { NoTreeLanding } from "./NoTreeLanding";
import type { ShellTree } from "./shellTree";
import { PlanWorkspace, ResearchWorkspace, SourcesWorkspace } from "./stubs";
import { MigrationWorkspace } from "../workflows/MigrationWorkspace";
import { RestoreBackupPanel } from "../workflows/RestoreBackupPanel";

export const NO_BACKEND_NOTICE = "Desktop backend unavailable. Open Kivora to work with local family trees.";

const PAGE_HEADS: Readonly<Record<string, string>> = { research: "Research tasks", migration: "Import a tree" };

export interface ShellContentProps {
  modern: boolean;
  bridge: boolean;
  shell: ShellTree;
  nav: Navigation;
  table: CommandTable;
  run: (id: string) => void;
  error: string | null;
  clearError: () => void;
  runAction: (work: () => Promise<unknown>) => Promise<void>;
}

function WorkspaceBody({ modern, shell, nav, table, run, runAction }: ShellContentProps) {
  const { tree, revision, generation, personDetail, refreshTree } = shell;
  const workspace = nav.workspace;
  const person = nav.selectedPersonId;
  if (workspace === "plan") {
    return (
      <PlanWorkspace
        key={generation}
        tree={tree}
        revision={revision}
        backupsRevision={shell.backupsRevision}
        selectedPersonId={person}
        selectedPersonName={personDetail ? selectedPersonName(personDetail) : null}
        recentPeople={nav.recentPeople}
        onPerson={nav.openPerson}
        onRecordLink={nav.openRecordLink}
        onOpened={refreshTree}
        onFileAction={run}
        onRecentTreesChanged={shell.refreshRecentTrees}
      />
    );
  }
  if (workspace === "migration") return <MigrationWorkspace onOpened={refreshTree} />;
  if (!tree && modern) {
    return (
      <NoTreeLanding
        commands={table}
        onCommand={run}
        recentTrees={shell.recentTrees}
        onOpenRecentTree={(path) => void shell.openRecentTree(path, runAction)}
      />
    );
  }
  if (!tree) {
    return (
      <EmptyState
        title="Open a family tree to begin"
        text="Use File → New or Open, or File → Import to bring in a GEDCOM or Family Tree Maker file."
      />
    );
  }
  const initial = nav.initialRecordId;
  switch (workspace) {
    case "people":
      return (
        <PeopleWorkspace
          key={generation}
          tree={tree}
          revision={revision}
          subview={nav.peopleSubview}
          takeChartKind={nav.takePendingChartKind}
          selectedPersonId={person}
          onSelect={(id) => nav.selectPerson(id)}
          personDetail={personDetail}
          onChanged={refreshTree}
          onOpenEvidence={nav.openEvidence}
          onAddUnrelated={() => run("person-add")}
          onDeleted={(id) => void nav.afterPersonDeleted(id)}
          onEditPerson={() => run("edit-person")}
          onEditRelationship={() => run("edit-relationship")}
          onSubview={nav.setPeopleSubview}
          shownRelationship={nav.shownRelationship}
          onCoupleShown={(id, personId) => nav.setShownRelationship(id === null ? null : { id, personIds: [personId] })}
          onCommand={run}
        />
      );
    case "sources":
      return (
        <RecordLinksAndTasksContext.Provider value={RecordLinksAndTasks}>
          <RecordMediaContext.Provider value={MediaAttachmentList}>
            <SourcesWorkspace
              key={`${generation}:${initial}:${nav.initialCitationId}`}
              initialSourceId={initial}
              initialCitationId={nav.initialCitationId}
              revision={revision}
              personDetail={personDetail}
              selectedRecord={nav.selectedRecord}
              onChanged={refreshTree}
              onPerson={nav.openPerson}
              onCommand={run}
            />
          </RecordMediaContext.Provider>
        </RecordLinksAndTasksContext.Provider>
      );
    case "places":
      return (
        <PlacesWorkspace
          key={`${generation}:${initial}`}
          initialPlaceId={initial}
          revision={revision}
          onChanged={refreshTree}
          openPerson={nav.openPerson}
        />
      );
    case "media":
      return (
        <MediaWorkspace
          key={`${generation}:${initial}`}
          initialMediaId={initial}
          revision={revision}
          personDetail={personDetail}
          selectedRecord={nav.selectedRecord}
          onChanged={refreshTree}
          onPerson={nav.openPerson}
        />
      );
    case "publish":
      return (
        <PublishWorkspace
          key={generation}
          revision={revision}
          selectedPersonId={person}
          onSelect={nav.openPerson}
          onOpenInTree={nav.openInTree}
        />
      );
    default:
      return (
        <ResearchWorkspace
          key={`${generation}:${person}`}
          revision={revision}
          selectedPersonId={person}
          selectedPersonName={personDetail ? selectedPersonName(personDetail) : null}
          onChanged={refreshTree}
          onPerson={nav.openPerson}
          onRecordLink={nav.openRecordLink}
        />
      );
  }
}

export function ShellContent(props: ShellContentProps) {
  const { modern, bridge, shell, nav, run, error, clearError } = props;
  const workspace = nav.workspace;
  return (
    <section className="content" aria-label={`${workspace} workspace`} data-workspace={modern ? workspace : undefined}>
      {modern && shell.tree && isLibrary(workspace) && (
        <LibraryTabs active={workspace} onCommand={run} counts={libraryCounts(shell.tree)} />
      )}
      {modern && PAGE_HEADS[workspace] && (
        <header className="m-page-head m-flow-head">
          <h1 className="m-title">{PAGE_HEADS[workspace]}</h1>
        </header>
      )}
      {!bridge && (
        <div className="notice-banner">
          <Notice error={NO_BACKEND_NOTICE} />
        </div>
      )}
      {error && (
        <div className="notice-banner">
          <Notice error={error} onDismiss={clearError} />
        </div>
      )}
      <FactTypeEditorContext.Provider value={EditFactTypeDialog}>
        <ChangeListContext.Provider value={ChangeList}>
          <RestorePanelContext.Provider value={RestoreBackupPanel}>
            <FilterViewsContext.Provider value={FILTER_VIEWS}>
              <WorkspaceBody {...props} />
            </FilterViewsContext.Provider>
          </RestorePanelContext.Provider>
        </ChangeListContext.Provider>
      </FactTypeEditorContext.Provider>
    </section>
  );
}
