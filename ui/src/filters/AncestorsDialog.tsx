// The Ancestors dialog: how many generations of a person's ancestors a filter takes, which
// parents and spouses it follows, and whether their descendants come too.
import { useState } from "react";
import type { FilterCondition } from "../backend/records";
import { DialogFrame } from "../controls/DialogFrame";
import { DialogButtons } from "./dialogParts";
import { readGenerations } from "./filterLists";

export type AncestorsCondition = Extract<FilterCondition, { kind: "ancestors" }>;

export const newAncestors = (personId: number): AncestorsCondition => ({
  kind: "ancestors",
  personId,
  generations: 999,
  preferredParents: false,
  preferredSpouses: false,
  descendantGenerations: null,
});

function PreferredChoice({ label, value, onChange }: { label: string; value: boolean; onChange: (preferred: boolean) => void }) {
  return (
    <label className="field">
      <span className="field-label">{label}</span>
      <select value={value ? "preferred" : "all"} onChange={(event) => onChange(event.currentTarget.value === "preferred")}>
        <option value="all">All</option>
        <option value="preferred">Only preferred</option>
      </select>
    </label>
  );
}

export function AncestorsDialog({ condition, onClose, onDone }: { condition: AncestorsCondition; onClose: () => void; onDone: (condition: AncestorsCondition) => void }) {
  const [generations, setGenerations] = useState(String(condition.generations));
  const [parents, setParents] = useState(condition.preferredParents);
  const [spouses, setSpouses] = useState(condition.preferredSpouses);
  const [withDescendants, setWithDescendants] = useState(condition.descendantGenerations !== null);
  const [descendants, setDescendants] = useState(String(condition.descendantGenerations ?? 1));
  const done = () =>
    onDone({
      ...condition,
      generations: readGenerations(generations),
      preferredParents: parents,
      preferredSpouses: spouses,
      descendantGenerations: withDescendants ? readGenerations(descendants) : null,
    });
  return (
    <DialogFrame title="Ancestors" onClose={onClose} size="narrow" footer={<DialogButtons ok="OK" onOk={done} onCancel={onClose} />}>
      <label className="field">
        <span className="field-label">Ancestors to include:</span>
        <input type="number" min={1} max={999} data-autofocus value={generations} onChange={(event) => setGenerations(event.currentTarget.value)} />
      </label>
      <PreferredChoice label="Include Parents:" value={parents} onChange={setParents} />
      <PreferredChoice label="Include Spouse:" value={spouses} onChange={setSpouses} />
      <fieldset className="filter-group">
        <legend>Ancestors' Descendants:</legend>
        <label>
          <input type="checkbox" checked={withDescendants} onChange={(event) => setWithDescendants(event.currentTarget.checked)} /> Include
        </label>
        <input type="number" min={1} max={999} aria-label="Descendant generations" disabled={!withDescendants} value={descendants} onChange={(event) => setDescendants(event.currentTarget.value)} />
      </fieldset>
    </DialogFrame>
  );
}
