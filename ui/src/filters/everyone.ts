// Everyone in the tree as the filter editor lists them. The page keeps the list it last fetched
// with the revision it was fetched for, so that opening the editor again on a tree that has not
// changed since (in the same People workspace or after a visit elsewhere) shows it at once and
// asks the back end for no one. The shell's revision rises with every change and every other
// tree, so one list for the page is enough.
import { useEffect, useState } from "react";
import { failureText, invoke } from "../backend/bridge";
import type { PersonSummary } from "../backend/records";
import { lastNameFirst } from "./filterLists";

export interface ListedPeople {
  people: readonly PersonSummary[];
  // Each person's name as the lists show it, made once per list so that a scroll makes none.
  names: readonly string[];
}

interface KeptList {
  revision: number;
  // Null until the reply has come.
  listed: ListedPeople | null;
  // Shared by every opening of that revision, so that one closed and opened again before the
  // reply waits for the same one.
  request: Promise<ListedPeople>;
}

// Where the list stays between openings of the editor.
export interface EveryoneStore {
  kept: KeptList | null;
}

export const PAGE_EVERYONE: EveryoneStore = { kept: null };

export const NO_ONE: ListedPeople = { people: [], names: [] };

const EVERYONE = { query: "", limit: 1000000, offset: 0, sort: "family" };

export function listedPeople(people: readonly PersonSummary[]): ListedPeople {
  return { people, names: people.map((person) => lastNameFirst(person.display_name)) };
}

// The people of `listed` that `keep` holds, in their order, with their names.
export function listedWhere(listed: ListedPeople, keep: (person: PersonSummary) => boolean): ListedPeople {
  const people: PersonSummary[] = [];
  const names: string[] = [];
  listed.people.forEach((person, at) => {
    if (!keep(person)) return;
    people.push(person);
    names.push(listed.names[at]);
  });
  return { people, names };
}

// The list for `revision`: the one kept or on its way, else a new request. A failure is not
// kept, so the next opening asks again.
export function everyoneFor(store: EveryoneStore, revision: number): KeptList {
  if (store.kept?.revision === revision) return store.kept;
  const kept: KeptList = {
    revision,
    listed: null,
    request: invoke<PersonSummary[]>("list_persons", EVERYONE).then((people) => {
      kept.listed = listedPeople(people ?? []);
      return kept.listed;
    }),
  };
  kept.request.catch(() => {
    if (store.kept === kept) store.kept = null;
  });
  store.kept = kept;
  return kept;
}

// Everyone for `revision`; a new revision keeps the list it has in view until the new one comes.
export function useEveryone(store: EveryoneStore, revision: number): { listed: ListedPeople; error: string | null } {
  const [listed, setListed] = useState(() => (store.kept?.revision === revision ? (store.kept.listed ?? NO_ONE) : NO_ONE));
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    const kept = everyoneFor(store, revision);
    if (kept.listed) {
      setListed(kept.listed);
      return undefined;
    }
    let current = true;
    setError(null);
    kept.request.then(
      (people) => current && setListed(people),
      (failure) => current && setError(failureText(failure)),
    );
    return () => {
      current = false;
    };
  }, [store, revision]);
  return { listed, error };
}
