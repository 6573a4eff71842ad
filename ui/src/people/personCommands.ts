// What the workspace offers about the chosen person: the home person and the relationship to
// them, the bookmarks and the window's history (each without the people who have gone), and
// deleting the person after asking.
import { useState } from "react";
import { useCommandAction } from "../backend/bridge";
import { personDisplayName, type PersonRecord } from "../records/model";
import { useRelationToHome } from "../records/relationToHome";
import { useCoupleFacts, type CoupleFacts } from "./coupleFacts";
import { deletePerson, deleteQuestion } from "./deletePerson";
import { useHomePerson } from "./homePerson";
import { useQuickEventTypes, type QuickEventsView } from "./QuickEvents";
import type { PersonCommands } from "./personMenus";
import { useBookmarks, useExistingEntries, useHistory, type PersonEntry } from "./personLists";

export interface PersonSideProps {
  treeKey: string;
  revision: number;
  person: PersonRecord | null;
  // After the person was deleted: the navigation chooses whom to show instead.
  onDeleted?: (id: number) => void;
  onEditPerson?: () => void;
}

// The dialogs the workspace itself opens.
export type PeopleDialog = "customize-view" | "spouse-order";

export interface PersonSide {
  homePersonId: number | null;
  relation: string | null;
  commands: PersonCommands | null;
  bookmarks: PersonEntry[];
  history: PersonEntry[];
  events: QuickEventsView;
  couples: CoupleFacts;
  dialog: PeopleDialog | null;
  openDialog: (dialog: PeopleDialog) => void;
  closeDialog: () => void;
  // The last failure of any of them, in the user's words.
  error: string | null;
  clearError: () => void;
}

export function usePersonSide({ treeKey, revision, person, onDeleted, onEditPerson }: PersonSideProps): PersonSide {
  const home = useHomePerson(revision);
  const bookmarks = useBookmarks(treeKey);
  const entry = person ? { id: person.id, name: personDisplayName(person) } : null;
  const history = useHistory(treeKey, entry);
  const existing = useExistingEntries([bookmarks.list, history], revision);
  const relation = useRelationToHome(person?.id ?? null, home.id);
  const deletion = useCommandAction();
  const [dialog, setDialog] = useState<PeopleDialog | null>(null);
  const pane = useQuickEventTypes(revision);
  const couples = useCoupleFacts(person, revision);
  // A read's failure stays until the next read; dismissed, it is not shown again meanwhile.
  const [dismissed, setDismissed] = useState<string | null>(null);
  const error = deletion.error ?? bookmarks.error ?? home.error ?? couples.error ?? pane.error;

  const remove = (target: PersonRecord) => {
    if (!globalThis.confirm(deleteQuestion(personDisplayName(target)))) return;
    void deletion.run(async () => {
      await deletePerson(target.id);
      onDeleted?.(target.id);
    });
  };
  const commands: PersonCommands | null =
    person && entry
      ? {
          isHome: home.id === person.id,
          setHome: () => home.set(person.id),
          bookmarked: bookmarks.has(person.id),
          toggleBookmark: () => bookmarks.toggle(entry),
          editPerson: () => onEditPerson?.(),
          customizeView: () => setDialog("customize-view"),
          deletePerson: () => remove(person),
        }
      : null;
  return {
    homePersonId: home.id,
    relation,
    commands,
    bookmarks: existing(bookmarks.list),
    history: existing(history),
    events: { pane: pane.pane, types: pane.types, couples: couples.couples },
    couples: couples.couples,
    dialog,
    openDialog: setDialog,
    closeDialog: () => setDialog(null),
    error: error === dismissed ? null : error,
    clearError: () => {
      deletion.clearError();
      bookmarks.clearError();
      home.clearError();
      setDismissed(couples.error ?? pane.error);
    },
  };
}
