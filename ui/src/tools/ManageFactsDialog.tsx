// Manage Facts: every fact type with its use, its sentence, and the editor for one.
import { useState } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import type { FactTypeRow } from "../records/factTypeEditor";
import { EditFactTypeDialog, sampleFor } from "./EditFactTypeDialog";
import { factClassLabel } from "./factClasses";
import { renderSentence } from "./sentence";
import type { ToolDialogInput } from "./toolDialog";
import "./tools.css";

export type ManageFactsDialogProps = ToolDialogInput;

// Why Delete is off for a type, or null when it may go.
export function deleteBlock(row: FactTypeRow): string | null {
  if (!row.custom) return "Built-in facts cannot be deleted";
  return (row.usage ?? 0) > 0 ? "Only unused facts can be deleted" : null;
}

export function ManageFactsDialog({ revision, onClose, onDone }: ManageFactsDialogProps) {
  const usage = useCommandQuery<FactTypeRow[]>("fact_type_usage", {}, revision);
  const [search, setSearch] = useState("");
  const [selectedTag, setSelectedTag] = useState<string | null>(null);
  const [editing, setEditing] = useState<FactTypeRow | "new" | null>(null);
  const action = useCommandAction();
  const needle = search.toLowerCase();
  const rows = (usage.data ?? []).filter((row) => row.name.toLowerCase().includes(needle));
  const selected = rows.find((row) => row.tag === selectedTag) ?? null;
  const block = selected ? deleteBlock(selected) : null;

  const remove = (row: FactTypeRow) =>
    void action.run(async () => {
      await invoke("delete_fact_type", { tag: row.tag });
      onDone(`Deleted fact “${row.name}”.`);
      setSelectedTag(null);
      usage.refresh();
    });
  return (
    <DialogFrame
      title="Manage Facts"
      onClose={onClose}
      size="wide"
      footer={
        <>
          <button type="button" onClick={() => setEditing("new")}>
            New…
          </button>
          <button type="button" disabled={!selected} onClick={() => setEditing(selected)}>
            Edit…
          </button>
          <button type="button" disabled={!selected || block !== null || action.busy} title={block ?? undefined} onClick={() => selected && remove(selected)}>
            Delete
          </button>
          <button type="button" onClick={onClose}>
            Close
          </button>
        </>
      }
    >
      <input type="search" aria-label="Search facts" placeholder="Search facts" value={search} onChange={(event) => setSearch(event.currentTarget.value)} />
      <Notice error={usage.error ?? action.error} onDismiss={action.clearError} />
      <FactTable rows={rows} selectedTag={selectedTag} onSelect={setSelectedTag} onEdit={setEditing} />
      {selected && <p className="fact-type-preview">{selected.sentence_format ? `Sentence: ${renderSentence(selected.sentence_format, sampleFor(selected.class, true))}` : "No sentence format."}</p>}
      {editing && (
        <EditFactTypeDialog
          factType={editing === "new" ? null : editing}
          onClose={() => setEditing(null)}
          onSaved={(saved) => {
            setEditing(null);
            setSearch("");
            setSelectedTag(saved.tag);
            usage.refresh();
            onDone(`Saved fact “${saved.name}”.`);
          }}
        />
      )}
    </DialogFrame>
  );
}

function FactTable({ rows, selectedTag, onSelect, onEdit }: { rows: FactTypeRow[]; selectedTag: string | null; onSelect: (tag: string) => void; onEdit: (row: FactTypeRow) => void }) {
  return (
    <div className="tool-table-wrap">
      <table className="tool-table manage-facts-table">
        <thead>
          <tr>
            <th>Fact</th>
            <th>Type</th>
            <th>Built-in / Custom</th>
            <th>Used</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr key={row.tag} aria-selected={row.tag === selectedTag} tabIndex={0} onClick={() => onSelect(row.tag)} onDoubleClick={() => onEdit(row)} onKeyDown={(event) => event.key === "Enter" && onSelect(row.tag)}>
              <td>{row.name}</td>
              <td>{factClassLabel(row.class)}</td>
              <td>{row.custom ? "Custom" : "Built-in"}</td>
              <td>{row.usage ?? 0}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
