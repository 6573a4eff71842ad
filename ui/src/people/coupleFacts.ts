// The facts of each of a person's couples (the marriage and the rest), which the person's own
// record does not carry: one `get_relationship` per couple, read again at each revision.
import { useEffect, useState } from "react";
import { failureText, invoke } from "../backend/bridge";
import type { Fact, PersonRecord } from "../records/model";

export type CoupleFacts = ReadonlyMap<number, readonly Fact[]>;

export function useCoupleFacts(person: PersonRecord | null, revision: number): { couples: CoupleFacts; error: string | null } {
  const [couples, setCouples] = useState<CoupleFacts>(new Map());
  const [error, setError] = useState<string | null>(null);
  const ids = (person?.spouses ?? []).map((spouse) => spouse.relationship_id).join(",");
  useEffect(() => {
    setError(null);
    if (ids === "") {
      setCouples(new Map());
      return undefined;
    }
    let current = true;
    const asked = ids.split(",").map(Number);
    Promise.all(asked.map((id) => invoke<{ facts?: Fact[] }>("get_relationship", { id }))).then(
      (replies) => current && setCouples(new Map(asked.map((id, index) => [id, replies[index]?.facts ?? []]))),
      (failure) => current && setError(failureText(failure)),
    );
    return () => {
      current = false;
    };
  }, [ids, revision]);
  return { couples, error };
}
