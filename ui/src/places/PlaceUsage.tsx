// Where a place is used: the facts at this place, or at any place within its jurisdiction,
// grouped by the person they belong to.
import { useState } from "react";
import { useCommandQuery } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import { VIRTUAL_PLACE_ID, type PlaceRecord } from "./placeModel";

export interface PlaceUsageRow {
  kind: string;
  id: number;
  person_id: number | null;
  person_name: string | null;
  fact_name: string | null;
  fact_date: string | null;
  fact_place: string | null;
}

interface Group {
  personId: number | null;
  name: string | null;
  rows: PlaceUsageRow[];
}

// Rows of one person together, in the order the reply first names them.
export function groupByPerson(rows: readonly PlaceUsageRow[]): Group[] {
  const groups: Group[] = [];
  const byPerson = new Map<number | null, Group>();
  for (const row of rows) {
    let group = byPerson.get(row.person_id);
    if (!group) {
      group = { personId: row.person_id, name: row.person_name, rows: [] };
      byPerson.set(row.person_id, group);
      groups.push(group);
    }
    group.rows.push(row);
  }
  return groups;
}

export function PlaceUsage({
  place,
  within,
  revision,
  modern,
  openPerson,
}: {
  place: PlaceRecord;
  within: readonly PlaceRecord[];
  revision: number;
  modern: boolean;
  openPerson: (id: number) => void;
}) {
  const virtual = place.id === VIRTUAL_PLACE_ID;
  const [wide, setWide] = useState(false);
  const scopeWide = virtual || wide;
  const ids = scopeWide ? within.map((entry) => entry.id) : [place.id];
  const { data, error } = useCommandQuery<PlaceUsageRow[]>("place_usage_scope", { ids }, revision);
  return (
    <section className="place-usage" aria-label="Place usage">
      <h4>Usage</h4>
      {!virtual && (
        <div className="place-usage-scope" role="radiogroup" aria-label="Usage scope">
          {[false, true].map((option) => (
            <label key={String(option)}>
              <input type="radio" checked={wide === option} onChange={() => setWide(option)} />
              {option ? (modern ? "Including places within" : "Linked to All") : modern ? "This place" : "Linked to This"}
            </label>
          ))}
        </div>
      )}
      <Notice error={error} />
      {data && data.length === 0 && <p className="hint">{scopeWide ? "No facts use this place or the places within it." : "No facts use this place record."}</p>}
      {data &&
        groupByPerson(data).map((group) => (
          <div key={String(group.personId)} className="place-usage-group">
            {group.personId !== null ? (
              <button type="button" className="link-button" onClick={() => openPerson(group.personId!)}>
                {group.name ?? "Unnamed person"}
              </button>
            ) : (
              <strong>Unassigned facts</strong>
            )}
            <ul>
              {group.rows.map((row) => (
                <li key={`${row.kind}:${row.id}`}>
                  {[row.fact_name || "Fact", row.fact_date, scopeWide && row.fact_place ? `at ${row.fact_place}` : null].filter(Boolean).join(" ")}
                </li>
              ))}
            </ul>
          </div>
        ))}
    </section>
  );
}
