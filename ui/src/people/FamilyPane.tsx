// The family of the chosen person: the preferred parents, the shown spouse and the children of
// that couple, with the children whose other parent is not a spouse of the person. Each
// relative is a button that selects them.
import { lifeSpan } from "../format/dateDisplay";
import type { PersonRecord, Relative } from "../records/model";
import { indexName } from "./indexNames";
import { preferredParents, type RelativeRole } from "./relatives";

export interface FamilyPaneProps {
  person: PersonRecord;
  // The couple shown, or null for the person's first.
  coupleId: number | null;
  onChooseCouple: (id: number) => void;
  onSelect: (id: number) => void;
  onAdd: (role: RelativeRole) => void;
}

// The couple the pane shows: the one asked for while it is still the person's, else the first.
export function shownCouple(person: PersonRecord, coupleId: number | null): number | null {
  const couples = (person.spouses ?? []).map((spouse) => spouse.relationship_id);
  return coupleId !== null && couples.includes(coupleId) ? coupleId : (couples[0] ?? null);
}

function RelativeButton({ relative, onSelect }: { relative: Relative; onSelect: (id: number) => void }) {
  const name = indexName(relative.person.display_name ?? "", "given");
  const span = lifeSpan(relative.person.birth ?? "", relative.person.death ?? "");
  return (
    <li>
      <button type="button" className="family-person" onClick={() => onSelect(relative.person.id)}>
        {name}
      </button>
      {span && <span className="family-dates"> {span}</span>}
    </li>
  );
}

export function FamilyPane({ person, coupleId, onChooseCouple, onSelect, onAdd }: FamilyPaneProps) {
  const parents = preferredParents(person)?.parents ?? [];
  const spouses = person.spouses ?? [];
  const couple = shownCouple(person, coupleId);
  const couples = new Set(spouses.map((spouse) => spouse.relationship_id));
  const children = (person.children ?? []).filter((child) => child.relationship_id === couple || !couples.has(child.relationship_id));
  return (
    <section className="family-pane" aria-label="Family">
      <h3>Parents</h3>
      {parents.length === 0 ? (
        <button type="button" onClick={() => onAdd("father")}>
          Add Parents…
        </button>
      ) : (
        <ul aria-label="Parents">
          {parents.map((parent) => (
            <RelativeButton key={parent.person.id} relative={parent} onSelect={onSelect} />
          ))}
        </ul>
      )}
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
            <RelativeButton key={spouse.relationship_id} relative={spouse} onSelect={onSelect} />
          ))}
      </ul>
      <button type="button" onClick={() => onAdd("spouse")}>
        Add Spouse…
      </button>
      <h3>Children</h3>
      {children.length === 0 ? (
        <p className="hint">No children recorded for this couple.</p>
      ) : (
        <ul aria-label="Children">
          {children.map((child) => (
            <RelativeButton key={`${child.relationship_id}:${child.person.id}`} relative={child} onSelect={onSelect} />
          ))}
        </ul>
      )}
      <button type="button" onClick={() => onAdd("child")}>
        Add Child…
      </button>
    </section>
  );
}
