// How a person is related to the tree's home person, as one line: "Daughter of Anna Berg".
// It is asked for only once the selection has stayed a while, so that running down a list with
// the arrow keys does not ask the relationship calculator for every person passed.
import { useEffect, useState } from "react";
import { invoke } from "../backend/bridge";
import { capitalised, personDisplayName, type PersonRecord } from "./model";

export const RELATION_DELAY_MS = 250;

interface RelationshipReply {
  relationships?: { term?: string | null }[];
}

// The line for the first term of the calculator's answer, or null when it names none.
export function relationLine(reply: RelationshipReply | null | undefined, home: PersonRecord | null | undefined): string | null {
  const term = reply?.relationships?.[0]?.term?.trim();
  if (!term) return null;
  const named = (home?.names ?? []).some((name) => name.given || name.surname);
  return `${capitalised(term)} of ${named && home ? personDisplayName(home) : "the home person"}`;
}

// Null for the home person, without one, before the delay is over and when either call fails.
export function useRelationToHome(personId: number | null, homePersonId: number | null | undefined): string | null {
  const [relation, setRelation] = useState<string | null>(null);
  useEffect(() => {
    setRelation(null);
    if (personId === null || homePersonId === null || homePersonId === undefined || homePersonId === personId) return;
    let current = true;
    const timer = setTimeout(() => {
      Promise.all([
        invoke<RelationshipReply>("tools_relationship", { first: homePersonId, second: personId }),
        invoke<PersonRecord>("get_person", { id: homePersonId }),
      ]).then(
        ([reply, home]) => {
          if (current) setRelation(relationLine(reply, home));
        },
        () => {},
      );
    }, RELATION_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [personId, homePersonId]);
  return relation;
}
