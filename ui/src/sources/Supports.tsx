// What the chosen citation supports: the modern look's list and the classic look's grid, each
// row with its person, what it is, its rating (which can be changed) and "Unlink".
import { clampRating, RATINGS, type LinkTarget } from "../citations/model";
import { Stars } from "../citations/Stars";
import { classicUsagePerson, usageLabel, usagePerson, usageTarget, type UsageRow } from "./workspaceRules";

export interface SupportsProps {
  rows: readonly UsageRow[];
  busy: boolean;
  onPerson: (id: number) => void;
  onRate: (target: LinkTarget, certainty: number) => void;
  onUnlink: (target: LinkTarget) => void;
}

const rowKey = (row: UsageRow) => `${row.kind}:${row.id}`;

export function SupportsList({ rows, ...actions }: SupportsProps) {
  return (
    <ul className="citation-supports" aria-label="Supports">
      {rows.map((row) => (
        <li key={rowKey(row)} className="support-row">
          <PersonCell row={row} name={usagePerson(row)} onPerson={actions.onPerson} />
          <span className="support-label">{usageLabel(row)}</span>
          <Stars certainty={row.certainty} />
          <RatingControls row={row} {...actions} />
        </li>
      ))}
    </ul>
  );
}

export function LinksGrid({ rows, ...actions }: SupportsProps) {
  return (
    <table className="citation-links-grid" aria-label="Links">
      <thead>
        <tr>
          <th>Person</th>
          <th>Linked to</th>
          <th>Rating</th>
          <th />
        </tr>
      </thead>
      <tbody>
        {rows.map((row) => (
          <tr key={rowKey(row)} className="support-row">
            <td>
              <PersonCell row={row} name={classicUsagePerson(row)} onPerson={actions.onPerson} />
            </td>
            <td className="support-label">{usageLabel(row)}</td>
            <td>
              <Stars certainty={row.certainty} />
            </td>
            <td>
              <RatingControls row={row} {...actions} />
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function PersonCell({ row, name, onPerson }: { row: UsageRow; name: string; onPerson: (id: number) => void }) {
  const id = row.person_id;
  if (id == null) return <span>{name}</span>;
  return (
    <button type="button" className="link-button" onClick={() => onPerson(id)}>
      {name}
    </button>
  );
}

function RatingControls({ row, busy, onRate, onUnlink }: { row: UsageRow } & Omit<SupportsProps, "rows" | "onPerson">) {
  return (
    <>
      <select aria-label={`Rating of ${usageLabel(row)}`} value={clampRating(row.certainty)} disabled={busy} onChange={(event) => onRate(usageTarget(row), Number(event.target.value))}>
        {RATINGS.map((rating, certainty) => (
          <option key={rating} value={certainty}>
            {rating}
          </option>
        ))}
      </select>
      <button type="button" disabled={busy} onClick={() => onUnlink(usageTarget(row))}>
        Unlink
      </button>
    </>
  );
}
