// The Filter In and Filter Out dialogs: one test of the people's data, tried on the tree before
// it joins the filter so that a test the tree cannot answer is told here.
import { useState } from "react";
import { failureText, invoke, useCommandQuery } from "../backend/bridge";
import type { Criterion } from "../backend/records";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import type { FactTypeRow } from "../records/factTypeEditor";
import {
  CONDITION_LABELS,
  CRITERIA_TABS,
  criterionReady,
  criterionTab,
  factFields,
  finishedCriterion,
  isFactSubject,
  listedValues,
  subjectConditions,
  TAB_FIRST,
  tabSubjects,
  takesValue,
  withCondition,
  withSubject,
  type CriteriaTab,
} from "./criteria";
import { DialogButtons } from "./dialogParts";

export interface CriteriaDialogProps {
  include: boolean;
  criterion: Criterion;
  onClose: () => void;
  onDone: (criterion: Criterion) => void;
}

function ValueInput({ criterion, onValue }: { criterion: Criterion; onValue: (value: string) => void }) {
  const listed = listedValues(criterion.subject);
  const needed = takesValue(criterion.condition);
  if (listed && needed) {
    return (
      <select aria-label="Value:" value={criterion.value} onChange={(event) => onValue(event.currentTarget.value)}>
        {listed.map(([code, label]) => (
          <option key={code} value={code}>
            {label}
          </option>
        ))}
      </select>
    );
  }
  return <input aria-label="Value:" disabled={!needed} value={needed ? criterion.value : ""} onChange={(event) => onValue(event.currentTarget.value)} />;
}

export function CriteriaDialog({ include, criterion: first, onClose, onDone }: CriteriaDialogProps) {
  const [criterion, setCriterion] = useState(first);
  const [tab, setTab] = useState<CriteriaTab>(() => criterionTab(first));
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const types = useCommandQuery<FactTypeRow[]>("list_fact_types");
  const subjects = tabSubjects(tab, types.data ?? []);
  const conditions = subjectConditions(criterion.subject, criterion.field);
  const multiple = criterion.condition === "contains" || criterion.condition === "notContains";

  const chooseTab = (next: CriteriaTab) => {
    setTab(next);
    setCriterion((before) => withSubject(before, TAB_FIRST[next], null));
  };
  const ok = async () => {
    const tried = finishedCriterion(criterion);
    setBusy(true);
    setError(null);
    try {
      await invoke("evaluate_person_filter", { conditions: [{ kind: "criteria", include, criterion: tried }] });
      onDone(tried);
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      setBusy(false);
    }
  };
  return (
    <DialogFrame
      title={include ? "Filter In" : "Filter Out"}
      onClose={onClose}
      footer={<DialogButtons ok="OK" okDisabled={busy || !criterionReady(criterion)} onOk={() => void ok()} onCancel={onClose} />}
    >
      <Notice error={error ?? types.error} onDismiss={() => setError(null)} />
      <label className="field">
        <span className="field-label">Filter Individuals By:</span>
        <select data-autofocus value={tab} onChange={(event) => chooseTab(event.currentTarget.value as CriteriaTab)}>
          {CRITERIA_TABS.map(([code, label]) => (
            <option key={code} value={code}>
              {label}
            </option>
          ))}
        </select>
      </label>
      <label className="field">
        <span className="field-label">Search Where:</span>
        <select value={criterion.subject} onChange={(event) => setCriterion(withSubject(criterion, event.currentTarget.value, criterion.field))}>
          {subjects.map(([code, label]) => (
            <option key={code} value={code}>
              {label}
            </option>
          ))}
        </select>
      </label>
      {isFactSubject(criterion.subject) && (
        <label className="field">
          <span className="field-label">Field:</span>
          <select value={criterion.field ?? "date"} onChange={(event) => setCriterion(withCondition(withSubject(criterion, criterion.subject, event.currentTarget.value), criterion.condition))}>
            {factFields(tab).map(([code, label]) => (
              <option key={code} value={code}>
                {label}
              </option>
            ))}
          </select>
        </label>
      )}
      <label className="field">
        <span className="field-label">Conditions:</span>
        <select value={criterion.condition} onChange={(event) => setCriterion(withCondition(criterion, event.currentTarget.value))}>
          {conditions.map((code) => (
            <option key={code} value={code}>
              {CONDITION_LABELS[code]}
            </option>
          ))}
        </select>
      </label>
      <label className="field">
        <span className="field-label">Value:</span>
        <ValueInput criterion={criterion} onValue={(value) => setCriterion({ ...criterion, value })} />
      </label>
      <fieldset className="filter-group" disabled={!multiple}>
        <label>
          <input type="radio" name="match" checked={criterion.matchAll} onChange={() => setCriterion({ ...criterion, matchAll: true })} /> Match All Values
        </label>
        <label>
          <input type="radio" name="match" checked={!criterion.matchAll} onChange={() => setCriterion({ ...criterion, matchAll: false })} /> Match Any Value
        </label>
      </fieldset>
      <p className="filter-group">
        Include:{" "}
        <label>
          <input type="checkbox" disabled={tab === "other"} checked={criterion.alternate} onChange={(event) => setCriterion({ ...criterion, alternate: event.currentTarget.checked })} /> Alternate Facts
        </label>
      </p>
    </DialogFrame>
  );
}
