// A person of the Plan home page as a link: the name and the years from the loaded record.
import { useCommandQuery } from "../backend/bridge";
import type { LoadedPerson } from "../backend/records";
import { selectedPersonName } from "../format/personNames";
import { personDates } from "./planText";

export interface PlanPersonProps {
  id: number;
  revision: number;
  // The name known before the record comes, so that the link never shows empty.
  fallbackName?: string;
  onPerson: (id: number) => void;
}

export function PlanPerson({ id, revision, fallbackName, onPerson }: PlanPersonProps) {
  const { data } = useCommandQuery<LoadedPerson>("get_person", { id }, revision);
  const name = (data && selectedPersonName(data)) || fallbackName || `Person #${id}`;
  const dates = data ? personDates(data) : "";
  return (
    <button type="button" className="m-link-btn plan-person" onClick={() => onPerson(id)}>
      <span>{name}</span>
      {dates && <span className="m-meta"> {dates}</span>}
    </button>
  );
}
