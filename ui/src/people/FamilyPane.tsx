// The family of the chosen person: the preferred parents, the shown spouse and the children of
// that couple, with the children whose other parent is not a spouse of the person. Each
// relative is a button that selects them.
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import { displayDate, lifeSpan } from "../format/dateDisplay";
import { ColorDots, useColorMarks, type ColorMarks } from "../records/colorMarks";
import { storedDateText, type Fact, type PersonRecord, type Relative } from "../records/model";
import { COUPLE_STATUSES } from "./EditRecordDialog";
import { indexName } from "./indexNames";
import { childLinkArgs } from "./parentLinks";
import type { Tooltips } from "./personTooltip";
import { parentSets, preferredParents, type ParentSet, type RelativeRole } from "./relatives";

export interface FamilyPaneProps {
  person: PersonRecord;
  revision: number;
  onChanged: () => void;
  // The couple shown, or null for the person's first.
  coupleId: number | null;
  onChooseCouple: (id: number) => void;
  onSelect: (id: number) => void;
  onAdd: (role: RelativeRole) => void;
  // Opens the dialog that orders the person's spouses.
  onSpouseOrder?: () => void;
  tooltips?: Tooltips;
}

// The couple the pane shows: the one asked for while it is still the person's, else the first.
export function shownCouple(person: PersonRecord, coupleId: number | null): number | null {
  const couples = (person.spouses ?? []).map((spouse) => spouse.relationship_id);
  return coupleId !== null && couples.includes(coupleId) ? coupleId : (couples[0] ?? null);
}

interface CoupleDetail {
  facts?: Fact[];
  couple_status?: string;
}

// The couple's marriage, its date and place, then its status: "1921, Oslo (Divorced)".
export function marriageLine(couple: CoupleDetail): string {
  const marriage = (couple.facts ?? []).find((fact) => fact.tag === "MARR" && fact.preferred) ?? couple.facts?.find((fact) => fact.tag === "MARR");
  const when = [marriage ? displayDate(storedDateText(marriage)) : "", marriage?.place ?? ""].filter(Boolean).join(", ");
  const status = COUPLE_STATUSES.find(([code]) => code === couple.couple_status)?.[1];
  return [when, status ? `(${status})` : ""].filter(Boolean).join(" ");
}

// A parent set as the preferred-parents choice names it.
export function parentSetName(set: ParentSet): string {
  const names = set.parents.map((parent) => indexName(parent.person.display_name ?? "", "given"));
  return names.length === 1 ? `${names[0]} and [No Spouse Entered]` : names.join(" and ");
}

function PreferredParents({ person, onChanged }: { person: PersonRecord; onChanged: () => void }) {
  const action = useCommandAction(onChanged);
  const sets = parentSets(person);
  const preferred = preferredParents(person);
  if (sets.length < 2) return null;
  const choose = (relationshipId: number) =>
    void action.run(() => invoke("update_child_link", childLinkArgs(person.id, relationshipId, { preferred: true })));
  return (
    <>
      <select aria-label="Preferred parents" value={preferred?.relationshipId ?? ""} disabled={action.busy} onChange={(event) => choose(Number(event.currentTarget.value))}>
        {sets.map((set) => (
          <option key={set.relationshipId} value={set.relationshipId}>
            {parentSetName(set)}
          </option>
        ))}
      </select>
      <Notice error={action.error} onDismiss={action.clearError} />
    </>
  );
}

interface RelativeProps {
  relative: Relative;
  onSelect: (id: number) => void;
  tooltips?: Tooltips;
  marks: ColorMarks;
}

function RelativeButton({ relative, onSelect, tooltips, marks }: RelativeProps) {
  const name = indexName(relative.person.display_name ?? "", "given");
  const span = lifeSpan(relative.person.birth ?? "", relative.person.death ?? "");
  return (
    <li>
      <button
        type="button"
        className="family-person"
        title={tooltips?.text(relative.person.id)}
        onMouseEnter={() => tooltips?.hover(relative.person.id)}
        onClick={() => onSelect(relative.person.id)}
      >
        {name}
      </button>
      <ColorDots mark={marks.get(relative.person.id)} />
      {span && <span className="family-dates"> {span}</span>}
    </li>
  );
}

export function FamilyPane({ person, revision, onChanged, coupleId, onChooseCouple, onSelect, onAdd, onSpouseOrder, tooltips }: FamilyPaneProps) {
  const parents = preferredParents(person)?.parents ?? [];
  const spouses = person.spouses ?? [];
  const couple = shownCouple(person, coupleId);
  const couples = new Set(spouses.map((spouse) => spouse.relationship_id));
  const detail = useCommandQuery<CoupleDetail>("get_relationship", { id: couple }, revision, couple !== null);
  const marriage = couple !== null && detail.data ? marriageLine(detail.data) : "";
  const children = (person.children ?? []).filter((child) => child.relationship_id === couple || !couples.has(child.relationship_id));
  const marks = useColorMarks(revision);
  return (
    <section className="family-pane" aria-label="Family">
      <h3>Parents</h3>
      {parents.length === 0 ? (
        <button type="button" onClick={() => onAdd("parents")}>
          Add Parents…
        </button>
      ) : (
        <ul aria-label="Parents">
          {parents.map((parent) => (
            <RelativeButton key={parent.person.id} relative={parent} onSelect={onSelect} tooltips={tooltips} marks={marks} />
          ))}
        </ul>
      )}
      <PreferredParents person={person} onChanged={onChanged} />
      <h3>Spouses</h3>
      {spouses.length > 1 && (
        <select aria-label="Shown spouse" value={couple ?? ""} onChange={(event) => onChooseCouple(Number(event.currentTarget.value))}>
          {spouses.map((spouse) => (
            <option key={spouse.relationship_id} value={spouse.relationship_id}>
              {indexName(spouse.person.display_name ?? "", "given")}
            </option>
          ))}
        </select>
      )}
      <ul aria-label="Spouse">
        {spouses
          .filter((spouse) => spouse.relationship_id === couple)
          .map((spouse) => (
            <RelativeButton key={spouse.relationship_id} relative={spouse} onSelect={onSelect} tooltips={tooltips} marks={marks} />
          ))}
      </ul>
      {marriage && <p className="family-marriage">{marriage}</p>}
      <Notice error={detail.error} />
      <button type="button" onClick={() => onAdd("spouse")}>
        Add Spouse…
      </button>
      {onSpouseOrder && (
        <button type="button" disabled={spouses.length < 2} onClick={onSpouseOrder}>
          Set Spouse Order…
        </button>
      )}
      <h3>Children</h3>
      {children.length === 0 ? (
        <p className="hint">No children recorded for this couple.</p>
      ) : (
        <ul aria-label="Children">
          {children.map((child) => (
            <RelativeButton key={`${child.relationship_id}:${child.person.id}`} relative={child} onSelect={onSelect} tooltips={tooltips} marks={marks} />
          ))}
        </ul>
      )}
      <button type="button" onClick={() => onAdd("child")}>
        Add Child…
      </button>
    </section>
  );
}
