// Convert Names: every surname written in one case, previewed before the change.
import { useState } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { countPhrase } from "../format/counts";
import type { ToolDialogInput } from "./toolDialog";
import "./tools.css";

export type ConvertNamesDialogProps = ToolDialogInput;

type NameCase = "upper" | "title" | "lower";

interface NameChange {
  name_id: number;
  person_id: number;
  person: string;
  before: string;
  after: string;
}

const CASES: readonly [NameCase, string][] = [
  ["upper", "Upper case (SMITH)"],
  ["title", "Title case (Smith, O'Brien-Lee)"],
  ["lower", "Lower case (smith)"],
];

export function ConvertNamesDialog({ revision, onClose, onDone }: ConvertNamesDialogProps) {
  const [nameCase, setNameCase] = useState<NameCase>("title");
  const preview = useCommandQuery<NameChange[]>("convert_names_preview", { case: nameCase }, revision);
  const action = useCommandAction();
  const changes = preview.data;
  const convert = () =>
    void action.run(async () => {
      const converted = await invoke<number>("convert_names_apply", { case: nameCase });
      onDone(`Converted ${countPhrase(converted, "surname", "surnames")}.`);
      onClose();
    });
  return (
    <DialogFrame
      title="Convert Names"
      onClose={onClose}
      size="wide"
      footer={
        <>
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="primary" disabled={!changes || changes.length === 0 || action.busy} onClick={convert}>
            Convert
          </button>
        </>
      }
    >
      <fieldset className="tool-choices">
        <legend>Convert all surnames to</legend>
        {CASES.map(([code, label]) => (
          <label key={code} className="check">
            <input type="radio" name="name-case" checked={nameCase === code} onChange={() => setNameCase(code)} />
            {label}
          </label>
        ))}
      </fieldset>
      <Notice error={preview.error ?? action.error} onDismiss={action.clearError} />
      <NameChanges changes={changes} />
    </DialogFrame>
  );
}

function NameChanges({ changes }: { changes: NameChange[] | null }) {
  if (changes === null) return <p className="muted">Checking names…</p>;
  if (changes.length === 0) return <p>Every surname already matches.</p>;
  return (
    <>
      <p>{`${countPhrase(changes.length, "name", "names")} will change:`}</p>
      <div className="tool-table-wrap">
        <table className="tool-table">
          <thead>
            <tr>
              <th>Person</th>
              <th>Surname now</th>
              <th>Becomes</th>
            </tr>
          </thead>
          <tbody>
            {changes.map((change) => (
              <tr key={change.name_id}>
                <td>{change.person}</td>
                <td>{change.before}</td>
                <td>{change.after}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </>
  );
}
