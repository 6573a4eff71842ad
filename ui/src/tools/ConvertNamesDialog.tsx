// Convert Names: every surname written in one case, previewed before the change.
import { useState } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import { countPhrase } from "../format/counts";
import { PreviewDialog } from "./PreviewDialog";
import { PreviewTable } from "./PreviewTable";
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
    <PreviewDialog title="Convert Names" onClose={onClose} action={{ label: "Convert", enabled: changes !== null && changes.length > 0 && !action.busy, run: convert }}>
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
    </PreviewDialog>
  );
}

function NameChanges({ changes }: { changes: NameChange[] | null }) {
  if (changes === null) return <p className="muted">Checking names…</p>;
  if (changes.length === 0) return <p>Every surname already matches.</p>;
  return (
    <>
      <p>{`${countPhrase(changes.length, "name", "names")} will change:`}</p>
      <PreviewTable headers={["Person", "Surname now", "Becomes"]} rows={changes.map((change) => ({ key: change.name_id, cells: [change.person, change.before, change.after] }))} />
    </>
  );
}
