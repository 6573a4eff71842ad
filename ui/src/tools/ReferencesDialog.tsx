// References: automatic reference numbers for people and couples, with their prefix or suffix.
import { useEffect, useState } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { referenceExample, turnOffQuestion, type RefFormat, type RefKind, type RefScheme, type ReferenceOptions } from "./references";
import type { ToolDialogInput } from "./toolDialog";
import "./tools.css";

export type ReferencesDialogProps = ToolDialogInput;

const FORMATS: readonly [RefFormat, string][] = [
  ["number", "Numbers only"],
  ["prefix", "Prefix plus number"],
  ["suffix", "Number plus suffix"],
];

const GROUPS: readonly [RefKind, string][] = [
  ["individual", "Individual"],
  ["relationship", "Relationship"],
];

export function ReferencesDialog({ onClose, onDone }: ReferencesDialogProps) {
  const stored = useCommandQuery<ReferenceOptions>("reference_options");
  const [edited, setEdited] = useState<ReferenceOptions | null>(null);
  const action = useCommandAction();
  useEffect(() => {
    if (stored.data) setEdited((current) => current ?? stored.data);
  }, [stored.data]);
  const save = () => {
    if (!stored.data || !edited) return;
    const question = turnOffQuestion(stored.data, edited);
    if (question && !globalThis.confirm(question)) return;
    void action.run(async () => {
      await invoke("set_reference_options", { options: edited });
      onDone("Saved the reference number options.");
      onClose();
    });
  };
  const edit = (kind: RefKind, change: Partial<RefScheme>) => setEdited((current) => current && { ...current, [kind]: { ...current[kind], ...change } });
  return (
    <DialogFrame
      title="References"
      onClose={onClose}
      footer={
        <>
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="primary" disabled={!edited || action.busy} onClick={save}>
            OK
          </button>
        </>
      }
    >
      <Notice error={stored.error ?? action.error} onDismiss={action.clearError} />
      {edited ? GROUPS.map(([kind, title]) => <SchemeGroup key={kind} kind={kind} title={title} scheme={edited[kind]} onEdit={(change) => edit(kind, change)} />) : <p className="muted">Loading…</p>}
      <p className="hint">Records with a manual Person ID or Relationship ID fact keep it. Automatic numbers are not exported.</p>
    </DialogFrame>
  );
}

function SchemeGroup({ kind, title, scheme, onEdit }: { kind: RefKind; title: string; scheme: RefScheme; onEdit: (change: Partial<RefScheme>) => void }) {
  return (
    <fieldset className="tool-form reference-group">
      <legend>{title}</legend>
      <label className="check">
        <input type="checkbox" checked={scheme.enabled} onChange={(event) => onEdit({ enabled: event.currentTarget.checked })} />
        Use reference numbers
      </label>
      <div className="tool-choices">
        {FORMATS.map(([format, label]) => (
          <label key={format} className="check">
            <input type="radio" name={`${kind}-format`} disabled={!scheme.enabled} checked={scheme.format === format} onChange={() => onEdit({ format })} />
            {label}
          </label>
        ))}
      </div>
      <label className="field">
        <span className="field-label">{scheme.format === "suffix" ? "Suffix" : "Prefix"}</span>
        <input type="text" disabled={!scheme.enabled || scheme.format === "number"} value={scheme.affix} onChange={(event) => onEdit({ affix: event.currentTarget.value })} />
      </label>
      <p className="hint">{referenceExample(scheme, kind)}</p>
    </fieldset>
  );
}
