// The Filter Individuals dialog: everyone in the tree on the left, the people the filter holds
// on the right, and the filter's conditions, evaluated in their order, built step by step.
import { useMemo, useState, type KeyboardEvent } from "react";
import { useCommandQuery } from "../backend/bridge";
import type { Criterion, FilterCondition, FilterEvaluation, SmartFilter } from "../backend/records";
import { DialogFrame } from "../controls/DialogFrame";
import { formatCount } from "../format/counts";
import { Notice } from "../controls/Notice";
import { VirtualList } from "../controls/VirtualList";
import { AncestorsDialog, newAncestors, type AncestorsCondition } from "./AncestorsDialog";
import { NEW_CRITERION } from "./criteria";
import { CriteriaDialog } from "./CriteriaDialog";
import { FilterConditionList } from "./FilterConditionList";
import { DialogButtons } from "./dialogParts";
import { listedWhere, NO_ONE, PAGE_EVERYONE, useEveryone, type ListedPeople } from "./everyone";
import { findableNames, findPerson } from "./filterLists";
import { RetrieveFilterDialog } from "./RetrieveFilterDialog";

export interface FilterEditorProps {
  conditions: FilterCondition[];
  // True when the conditions become a new saved filter ("Save"), else they are applied.
  saving: boolean;
  // The saved filters a retrieve may take conditions from (the one being edited left out).
  retrievable: readonly SmartFilter[];
  revision: number;
  onClose: () => void;
  onDone: (conditions: FilterCondition[]) => void;
}

const ROW_HEIGHT = 26;

type Editing =
  | { kind: "ancestors"; at: number | null; condition: AncestorsCondition }
  | { kind: "criteria"; at: number | null; include: boolean; criterion: Criterion }
  | { kind: "retrieve" };

function PersonList({ label, listed, at, onAt, onAct }: { label: string; listed: ListedPeople; at: number | null; onAt: (index: number) => void; onAct: (index: number) => void }) {
  const { people, names } = listed;
  // Enter and a double click act on the chosen person; a click or the arrows choose.
  const onKey = (event: KeyboardEvent) => {
    if (event.key !== "Enter" || at === null) return;
    event.preventDefault();
    event.stopPropagation();
    onAct(at);
  };
  return (
    <div className="filter-people" onKeyDownCapture={onKey} onDoubleClick={() => at !== null && onAct(at)}>
      <VirtualList
        count={people.length}
        rowHeight={ROW_HEIGHT}
        ariaLabel={label}
        selectedIndex={at}
        onActivate={onAt}
        onCursor={onAt}
        initialHeight={300}
        recycleRows
        renderRow={(index) => {
          const person = people[index];
          return (
            <span className="filter-person">
              <span>{names[index]}</span>
              <span className="filter-person-date">{person.birth ?? ""}</span>
            </span>
          );
        }}
      />
      <p>
        {label === "Individuals in list" ? "Individuals included in list: " : "Individuals included in filter: "}
        <span className="filter-count">{formatCount(people.length)}</span>
      </p>
    </div>
  );
}

function useFilterPeople(conditions: FilterCondition[], revision: number) {
  const everyone = useEveryone(PAGE_EVERYONE, revision);
  const evaluation = useCommandQuery<FilterEvaluation>("evaluate_person_filter", { conditions }, revision, conditions.length > 0);
  const all = everyone.listed;
  const matched = conditions.length > 0 ? evaluation.data : null;
  const inFilter = useMemo(() => {
    if (!matched) return NO_ONE;
    const ids = new Set(matched.ids);
    return listedWhere(all, (person) => ids.has(person.id));
  }, [all, matched]);
  return { all, inFilter, descriptions: matched?.descriptions ?? [], failed: conditions.length > 0 && evaluation.error !== null, error: everyone.error ?? evaluation.error };
}

function FindPerson({ listed, at, onAt }: { listed: ListedPeople; at: number | null; onAt: (index: number) => void }) {
  const [text, setText] = useState("");
  const names = useMemo(() => findableNames(listed), [listed]);
  const go = (from: number, step: 1 | -1, typed = text) => {
    const found = findPerson(names, typed, from, step);
    if (found >= 0) onAt(found);
  };
  return (
    <div className="filter-find">
      <input
        type="search"
        aria-label="Find Person"
        placeholder="Find Person"
        value={text}
        onChange={(event) => {
          setText(event.currentTarget.value);
          go(-1, 1, event.currentTarget.value);
        }}
        onKeyDown={(event) => {
          if (event.key !== "Enter") return;
          event.preventDefault();
          go(at ?? -1, 1);
        }}
      />
      <button type="button" aria-label="Previous match" onClick={() => go(at ?? 0, -1)}>
        ‹
      </button>
      <button type="button" aria-label="Next match" onClick={() => go(at ?? -1, 1)}>
        ›
      </button>
    </div>
  );
}

export function FilterEditor({ conditions: first, saving, retrievable, revision, onClose, onDone }: FilterEditorProps) {
  const [conditions, setConditions] = useState(first);
  const [left, setLeft] = useState<number | null>(null);
  const [right, setRight] = useState<number | null>(null);
  const [editing, setEditing] = useState<Editing | null>(null);
  const people = useFilterPeople(conditions, revision);
  const add = (condition: FilterCondition) => setConditions((list) => [...list, condition]);
  const leftPerson = left === null ? undefined : people.all.people[left];
  const rightPerson = right === null ? undefined : people.inFilter.people[right];
  const include = (index: number) => {
    const person = people.all.people[index];
    if (person) add({ kind: "person", include: true, personId: person.id });
  };
  const exclude = (index: number) => {
    const person = people.inFilter.people[index];
    if (person) add({ kind: "person", include: false, personId: person.id });
  };
  const put = (at: number | null, condition: FilterCondition) => {
    if (at === null) add(condition);
    else setConditions((list) => list.map((old, index) => (index === at ? condition : old)));
    setEditing(null);
  };
  const edit = (at: number) => {
    const condition = conditions[at];
    if (condition.kind === "ancestors") setEditing({ kind: "ancestors", at, condition });
    if (condition.kind === "criteria") setEditing({ kind: "criteria", at, include: condition.include, criterion: condition.criterion });
  };
  const footer = <DialogButtons ok={saving ? "Save" : "Apply"} okDisabled={people.failed || (saving && conditions.length === 0)} onOk={() => onDone(conditions)} onCancel={onClose} />;
  return (
    <DialogFrame title="Filter Individuals" onClose={onClose} size="wide" className="filter-editor" footer={footer}>
      <Notice error={people.error} />
      <FindPerson listed={people.all} at={left} onAt={setLeft} />
      <div className="filter-editor-lists">
        <PersonList label="Individuals in list" listed={people.all} at={left} onAt={setLeft} onAct={include} />
        <div className="filter-editor-buttons">
          <button type="button" disabled={!leftPerson} onClick={() => left !== null && include(left)}>
            Include
          </button>
          <button type="button" onClick={() => add({ kind: "all", include: true })}>
            Include All
          </button>
          <button type="button" disabled={!leftPerson} onClick={() => leftPerson && setEditing({ kind: "ancestors", at: null, condition: newAncestors(leftPerson.id) })}>
            Ancestors...
          </button>
          <button type="button" disabled={!leftPerson} onClick={() => leftPerson && add({ kind: "descendants", personId: leftPerson.id })}>
            Descendants
          </button>
          <button type="button" onClick={() => setEditing({ kind: "criteria", at: null, include: true, criterion: NEW_CRITERION })}>
            Filter In...
          </button>
          {retrievable.length > 0 && (
            <button type="button" onClick={() => setEditing({ kind: "retrieve" })}>
              Retrieve Filter…
            </button>
          )}
          <button type="button" disabled={!rightPerson} onClick={() => right !== null && exclude(right)}>
            Exclude
          </button>
          <button type="button" onClick={() => add({ kind: "all", include: false })}>
            Exclude All
          </button>
          <button type="button" onClick={() => setEditing({ kind: "criteria", at: null, include: false, criterion: NEW_CRITERION })}>
            Filter Out...
          </button>
        </div>
        <PersonList label="Individuals in filter" listed={people.inFilter} at={right} onAt={setRight} onAct={exclude} />
      </div>
      <FilterConditionList conditions={conditions} descriptions={people.descriptions} onChange={setConditions} onEdit={edit} />
      {editing?.kind === "ancestors" && <AncestorsDialog condition={editing.condition} onClose={() => setEditing(null)} onDone={(condition) => put(editing.at, condition)} />}
      {editing?.kind === "criteria" && (
        <CriteriaDialog
          include={editing.include}
          criterion={editing.criterion}
          onClose={() => setEditing(null)}
          onDone={(criterion) => put(editing.at, { kind: "criteria", include: editing.include, criterion })}
        />
      )}
      {editing?.kind === "retrieve" && (
        <RetrieveFilterDialog
          filters={retrievable}
          onClose={() => setEditing(null)}
          onRetrieve={(filter) => {
            setConditions((list) => [...list, ...filter.conditions]);
            setEditing(null);
          }}
        />
      )}
    </DialogFrame>
  );
}
