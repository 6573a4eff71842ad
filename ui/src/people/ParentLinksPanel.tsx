// The person's relationships page: the parent sets with each parent's link and the preferred
// pair, the review of parent types an older version may have swapped, and each couple with its
// type, status and children, their links and order.
import { useState } from "react";
import { invoke, useCommandAction, useCommandQuery, type CommandAction } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import { displayDate } from "../format/dateDisplay";
import type { PersonRecord, Relative } from "../records/model";
import { CHILD_NATURES } from "./dialogs/relationshipCodes";
import { CoupleKind, type RelationshipDetail } from "./EditRecordDialog";
import { indexName } from "./indexNames";
import { childLinkArgs, childOrderEntry, couplesWithChildren, sideNature, type ChildLinkChange, type CoupleChildren } from "./parentLinks";
import { parentSets, type ParentSet } from "./relatives";
import "./ParentLinksPanel.css";

export interface ParentLinksPanelProps {
  person: PersonRecord;
  revision: number;
  readOnly: boolean;
  onChanged: () => void;
}

interface Ambiguity {
  child_id: number;
  relationship_id: number;
}

const nameOf = (relative: Relative) => indexName(relative.person.display_name ?? "", "given");
const setNames = (set: ParentSet | undefined) => (set && set.parents.length > 0 ? set.parents.map(nameOf).join(" and ") : "this parent set");

function reviewText(parents: string): string {
  return `Upgrade review — ${parents}: a parent type edited before version 0.2 may have been stored against the other parent, because older versions assigned parent types by sex. Check the type beside each parent against your records. Stored values have been kept.`;
}

function NatureChoice({ label, relative, disabled, onChange }: { label: string; relative: Relative; disabled: boolean; onChange: (nature: string) => void }) {
  return (
    <select aria-label={label} value={relative.nature || "birth"} disabled={disabled} onChange={(event) => onChange(event.currentTarget.value)}>
      {CHILD_NATURES.map(([code, text]) => (
        <option key={code} value={code}>
          {text}
        </option>
      ))}
    </select>
  );
}

// Saved when the field is left with a new order; anything else shows the stored order again.
function ChildOrderField({ child, disabled, onSave }: { child: Relative; disabled: boolean; onSave: (order: number) => void }) {
  const stored = child.child_order;
  const [text, setText] = useState(String(stored ?? ""));
  const [shownFor, setShownFor] = useState(stored);
  if (shownFor !== stored) {
    setShownFor(stored);
    setText(String(stored ?? ""));
  }
  const leave = () => {
    const order = childOrderEntry(text, stored);
    if (order === null) setText(String(stored ?? ""));
    else onSave(order);
  };
  return (
    <input
      className="child-order"
      aria-label={`Child order of ${nameOf(child)}`}
      inputMode="numeric"
      value={text}
      disabled={disabled}
      onChange={(event) => setText(event.currentTarget.value)}
      onBlur={leave}
      onKeyDown={(event) => {
        if (event.key === "Enter") event.currentTarget.blur();
      }}
    />
  );
}

function Reviews({ person, revision, sets, action }: { person: PersonRecord; revision: number; sets: ParentSet[]; action: CommandAction }) {
  const items = useCommandQuery<Ambiguity[]>("parent_nature_ambiguities", { childId: person.id }, revision);
  const mark = (relationshipId: number) =>
    void action.run(async () => {
      await invoke("mark_parent_nature_reviewed", { childId: person.id, relationshipId });
      items.refresh();
    });
  return (
    <>
      <Notice error={items.error} />
      {(items.data ?? []).map((item) => (
        <div key={item.relationship_id} className="parent-review" role="note">
          <p>{reviewText(setNames(sets.find((set) => set.relationshipId === item.relationship_id)))}</p>
          <button type="button" disabled={action.busy} onClick={() => mark(item.relationship_id)}>
            Mark as reviewed
          </button>
        </div>
      ))}
    </>
  );
}

function ParentSets({ person, sets, disabled, update, remove }: { person: PersonRecord; sets: ParentSet[]; disabled: boolean; update: (childId: number, relationshipId: number, change: ChildLinkChange) => void; remove: (childId: number, relationshipId: number) => void }) {
  const preferred = sets.find((set) => set.preferred);
  return (
    <section aria-label="Father / Mother">
      <h4>Preferred parents</h4>
      <select aria-label="Preferred parents" value={preferred?.relationshipId ?? ""} disabled={disabled} onChange={(event) => update(person.id, Number(event.currentTarget.value), { preferred: true })}>
        {!preferred && <option value="">Choose preferred parents…</option>}
        {sets.map((set) => (
          <option key={set.relationshipId} value={set.relationshipId}>
            {setNames(set)}
          </option>
        ))}
      </select>
      <p className="hint">Preferred parents must be set as pair.</p>
      <h4>Father / Mother</h4>
      {sets.map((set) => (
        <div key={set.relationshipId} className="parent-set">
          <h5>{`Parent set #${set.relationshipId}: ${setNames(set)}`}</h5>
          <table className="people-dialog-table">
            <tbody>
              {set.parents.map((parent) => (
                <tr key={parent.person.id}>
                  <td>{nameOf(parent)}</td>
                  <td>{displayDate(parent.person.birth ?? "")}</td>
                  <td>{displayDate(parent.person.death ?? "")}</td>
                  <td>
                    <NatureChoice label={`Relationship to ${nameOf(parent)}`} relative={parent} disabled={disabled} onChange={(nature) => update(person.id, set.relationshipId, sideNature(parent, nature))} />
                  </td>
                  <td>{set.preferred ? "Preferred pair" : "Alternate pair"}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <button type="button" disabled={disabled} onClick={() => remove(person.id, set.relationshipId)}>
            Remove parent set
          </button>
        </div>
      ))}
    </section>
  );
}

function CoupleLinks({ couple, revision, disabled, onChanged, update, remove }: { couple: CoupleChildren; revision: number; disabled: boolean; onChanged: () => void; update: (childId: number, relationshipId: number, change: ChildLinkChange) => void; remove: (childId: number, relationshipId: number) => void }) {
  const detail = useCommandQuery<RelationshipDetail>("get_relationship", { id: couple.relationshipId }, revision);
  const id = couple.relationshipId;
  return (
    <div className="parent-set" aria-label={couple.spouse ? nameOf(couple.spouse) : `Relationship #${id}`}>
      <h5>{couple.spouse ? nameOf(couple.spouse) : "[No Spouse Entered]"}</h5>
      {detail.data && <CoupleKind couple={detail.data} disabled={disabled} onChanged={onChanged} />}
      <Notice error={detail.error} />
      {couple.children.length > 0 && (
        <table className="people-dialog-table" aria-label="Children">
          <tbody>
            {couple.children.map((child) => (
              <tr key={child.person.id}>
                <td>{nameOf(child)}</td>
                <td>
                  <NatureChoice label={`Relationship of ${nameOf(child)}`} relative={child} disabled={disabled} onChange={(nature) => update(child.person.id, id, sideNature(child, nature))} />
                </td>
                <td>
                  <ChildOrderField child={child} disabled={disabled} onSave={(childOrder) => update(child.person.id, id, { childOrder })} />
                </td>
                <td>
                  <button type="button" disabled={disabled} onClick={() => remove(child.person.id, id)}>
                    Remove child link
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}

export function ParentLinksPanel({ person, revision, readOnly, onChanged }: ParentLinksPanelProps) {
  const action = useCommandAction(onChanged);
  const sets = parentSets(person);
  const couples = couplesWithChildren(person);
  const disabled = readOnly || action.busy;
  const update = (childId: number, relationshipId: number, change: ChildLinkChange) => void action.run(() => invoke("update_child_link", childLinkArgs(childId, relationshipId, change)));
  const remove = (childId: number, relationshipId: number) => void action.run(() => invoke("remove_child_link", { childId, relationshipId }));
  return (
    <div className="parent-links">
      <Notice error={action.error} onDismiss={action.clearError} />
      <Reviews person={person} revision={revision} sets={sets} action={action} />
      {sets.length === 0 ? <p className="hint">No parents recorded.</p> : <ParentSets person={person} sets={sets} disabled={disabled} update={update} remove={remove} />}
      <section aria-label="Spouses & Children">
        <h4>Spouses &amp; Children</h4>
        {couples.length === 0 ? (
          <p className="hint">No spouse, partner, or children recorded.</p>
        ) : (
          couples.map((couple) => <CoupleLinks key={couple.relationshipId} couple={couple} revision={revision} disabled={disabled} onChanged={onChanged} update={update} remove={remove} />)
        )}
      </section>
    </div>
  );
}
