// The dialogs a window hosts over its page, each present while its part of the dialog state is
// set, and what each is handed. Those that belong to a tree are keyed by its generation.
import type { Dispatch, SetStateAction } from "react";
import { OptionsDialog } from "../options/OptionsDialog";
import { RecordLinksAndTasks } from "../records/RecordLinksAndTasks";
import { RecordLinksAndTasksContext } from "../sources/recordExtras";
import { EditRecordDialog } from "../people/EditRecordDialog";
import { soundexSeed } from "./commands/actions";
import type { DialogState } from "./dialogState";
import type { Navigation } from "./navigation";
import type { ShellTree } from "./shellTree";
import { PrivacyStatementDialog } from "../prompts/PrivacyStatementDialog";
import { UpdateProgressPanel } from "../prompts/UpdateProgressPanel";
import { UpdatePromptDialog } from "../prompts/UpdatePromptDialog";
import { UsagePromptDialog } from "../prompts/UsagePromptDialog";
import { TreeBrowserDialog } from "../workflows/TreeBrowserDialog";
import { TreeFileDialog } from "../workflows/TreeFileDialog";
import { AddPersonDialog, DateCalculatorDialog, DuplicatePeopleDialog, FindIndividualDialog, ManageRelationshipsDialog, ManageRepositoriesDialog, ManageSourcesDialog, RelationshipCalculatorDialog, SearchDialog, SoundexCalculatorDialog } from "./stubs";
import { ToolDialogHost } from "./ToolDialogHost";
import { WorkflowDialog } from "../workflows/WorkflowDialog";

export interface ShellDialogsProps {
  dialogs: DialogState;
  setDialogs: Dispatch<SetStateAction<DialogState>>;
  shell: ShellTree;
  nav: Navigation;
  run: (id: string) => void;
}

export function ShellDialogs({ dialogs, setDialogs, shell, nav, run }: ShellDialogsProps) {
  const { tree, revision, generation, personDetail, refreshTree } = shell;
  const change = (part: Partial<DialogState>) => () => setDialogs((state) => ({ ...state, ...part }));
  const thenPerson = (part: Partial<DialogState>) => (id: number) => {
    setDialogs((state) => ({ ...state, ...part }));
    nav.openPerson(id);
  };
  const manager = tree ? dialogs.manager : null;
  return (
    <>
      {dialogs.treeFile && (
        <TreeFileDialog
          key={generation}
          action={dialogs.treeFile}
          tree={tree}
          onClose={change({ treeFile: null })}
          onOpened={() => {
            setDialogs((state) => ({ ...state, treeFile: null }));
            refreshTree();
          }}
        />
      )}
      {tree && dialogs.people === "add" && (
        <AddPersonDialog
          key={generation}
          role="unrelated"
          personDetail={personDetail}
          onClose={change({ people: null })}
          onChanged={refreshTree}
          onCreated={thenPerson({ people: null })}
        />
      )}
      {tree && dialogs.people === "duplicates" && (
        <DuplicatePeopleDialog key={generation} onClose={change({ people: null })} onSelect={nav.openPerson} onChanged={refreshTree} />
      )}
      <UsagePromptDialog onSettled={change({ updatePromptAllowed: true })} />
      {dialogs.updatePromptAllowed && <UpdatePromptDialog />}
      <UpdateProgressPanel />
      {dialogs.workflow && (
        <WorkflowDialog
          key={generation}
          workflow={dialogs.workflow}
          selectedPersonId={nav.selectedPersonId}
          tree={tree}
          onClose={change({ workflow: null })}
          onReviewDuplicates={() => {
            setDialogs((state) => ({ ...state, workflow: null }));
            run("person-duplicates");
          }}
          onOpened={() => {
            setDialogs((state) => ({ ...state, workflow: null }));
            refreshTree();
          }}
          onBackedUp={shell.backupsChanged}
          onFileAction={run}
        />
      )}
      {dialogs.options && (
        <OptionsDialog treeOpen={tree !== null} onClose={change({ options: false })} onSaved={() => shell.setStatus("Options saved")} />
      )}
      {dialogs.treeBrowser && (
        <TreeBrowserDialog
          onClose={change({ treeBrowser: false })}
          onOpened={() => {
            setDialogs((state) => ({ ...state, treeBrowser: false }));
            refreshTree();
          }}
          onNewTree={change({ treeBrowser: false, treeFile: "new" })}
          onRecentTreesChanged={shell.refreshRecentTrees}
        />
      )}
      {dialogs.tool && (
        <ToolDialogHost
          tool={dialogs.tool}
          treeEpoch={generation}
          revision={revision}
          onClose={change({ tool: null })}
          onDone={(message) => {
            shell.setStatus(message);
            refreshTree();
          }}
          onPerson={nav.openPerson}
        />
      )}
      {dialogs.calculator === "date" && <DateCalculatorDialog onClose={change({ calculator: null })} />}
      {dialogs.privacy && <PrivacyStatementDialog onClose={change({ privacy: false })} />}
      {tree && dialogs.calculator === "relationship" && (
        <RelationshipCalculatorDialog
          key={generation}
          firstPersonId={nav.selectedPersonId}
          onClose={change({ calculator: null })}
          onPerson={nav.openPerson}
        />
      )}
      {dialogs.calculator === "soundex" && (
        <SoundexCalculatorDialog
          key={generation}
          initialName={soundexSeed(personDetail?.names ?? [])}
          treeOpen={tree !== null}
          onClose={change({ calculator: null })}
          onPerson={nav.openPerson}
        />
      )}
      {manager === "find-individual" && (
        <FindIndividualDialog key={generation} revision={revision} onClose={change({ manager: null })} onLocated={thenPerson({ manager: null })} />
      )}
      {manager === "sources" && (
        <RecordLinksAndTasksContext.Provider value={RecordLinksAndTasks}>
          <ManageSourcesDialog
            key={generation}
            revision={revision}
            onClose={change({ manager: null })}
            onChanged={refreshTree}
            onPerson={thenPerson({ manager: null })}
          />
        </RecordLinksAndTasksContext.Provider>
      )}
      {manager === "relationships" && (
        <ManageRelationshipsDialog key={generation} revision={revision} onClose={change({ manager: null })} onChanged={refreshTree} />
      )}
      {tree && dialogs.record && (
        <EditRecordDialog
          key={`${generation}:${dialogs.record.kind}:${dialogs.record.id}`}
          record={dialogs.record}
          revision={revision}
          onClose={change({ record: null })}
          onChanged={refreshTree}
          onEvidence={(record) => {
            setDialogs((state) => ({ ...state, record: null }));
            nav.openEvidence(record);
          }}
        />
      )}
      {manager === "repositories" && (
        <RecordLinksAndTasksContext.Provider value={RecordLinksAndTasks}>
          <ManageRepositoriesDialog
            key={generation}
            revision={revision}
            repositoryId={nav.repositoryId}
            onClose={() => {
              setDialogs((state) => ({ ...state, manager: null }));
              nav.forgetRepository();
            }}
            onChanged={refreshTree}
          />
        </RecordLinksAndTasksContext.Provider>
      )}
      {dialogs.search && (
        <SearchDialog
          key={generation}
          revision={revision}
          onClose={change({ search: false })}
          onPerson={thenPerson({ search: false })}
          onRecord={(workspace: string, id: number) => {
            setDialogs((state) => ({ ...state, search: false }));
            nav.openInLibrary(workspace, id);
          }}
        />
      )}
    </>
  );
}
