// Lists the couples of one type and status, or the parent links of one kind, and changes the
// type or status of the chosen ones in one step.
import { useState } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../../backend/bridge";
import { DialogFrame } from "../../controls/DialogFrame";
import { Notice } from "../../controls/Notice";
import { CodeChoice } from "./CodeChoice";
import { CHILD_NATURES, COUPLE_STATUSES, COUPLE_TYPES, codeLabel } from "./relationshipCodes";
import { CloseButton } from "./DialogButtons";
import "./dialogs.css";

export interface ManageRelationshipsDialogProps {
  revision: number;
  onClose: () => void;
  onChanged: () => void;
}

type Group = "couple" | "parent_child";

interface ManagedRelationship {
  key: Record<string, unknown>;
  person1: string;
  person2: string;
  rel_type: string;
  status?: string | null;
}

const typesOf = (group: Group) => (group === "couple" ? COUPLE_TYPES : CHILD_NATURES);
const keyText = (row: ManagedRelationship) => JSON.stringify(row.key);

// "Changed 3 relationships. Undo with Ctrl+Z."
function appliedText(count: number): string {
  if (count === 0) return "The selected relationships already had that type and status.";
  return `Changed ${count} relationship${count === 1 ? "" : "s"}. Undo with Ctrl+Z.`;
}

function RelationshipTable({ group, rows, selected, onToggle }: { group: Group; rows: ManagedRelationship[]; selected: ReadonlySet<string>; onToggle: (key: string) => void }) {
  const couples = group === "couple";
  return (
    <div className="people-dialog-scroll">
      <table className="people-dialog-table" aria-label="Relationship instances">
        <thead>
          <tr>
            <th />
            <th>{couples ? "Person 1" : "Parent"}</th>
            <th>{couples ? "Person 2" : "Child"}</th>
            <th>Type</th>
            {couples && <th>Status</th>}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => {
            const key = keyText(row);
            const chosen = selected.has(key);
            return (
              <tr key={key} aria-selected={chosen} className={chosen ? "selected" : undefined} onClick={() => onToggle(key)}>
                <td>
                  <input type="checkbox" aria-label={`Select ${row.person1} and ${row.person2}`} checked={chosen} onChange={() => onToggle(key)} onClick={(event) => event.stopPropagation()} />
                </td>
                <td>{row.person1}</td>
                <td>{row.person2}</td>
                <td>{codeLabel(typesOf(group), row.rel_type)}</td>
                {couples && <td>{codeLabel(COUPLE_STATUSES, row.status)}</td>}
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

export function ManageRelationshipsDialog({ revision, onClose, onChanged }: ManageRelationshipsDialogProps) {
  const [shown, setShown] = useState("couple:spouse");
  const [statusFilter, setStatusFilter] = useState("");
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [newType, setNewType] = useState("");
  const [newStatus, setNewStatus] = useState("");
  const [message, setMessage] = useState<string | null>(null);
  const action = useCommandAction(onChanged);
  const [group, relType] = shown.split(":") as [Group, string];
  const couples = group === "couple";
  const list = useCommandQuery<ManagedRelationship[]>("manage_relationships_list", { group, relType, status: couples && statusFilter !== "" ? statusFilter : null }, revision);
  const rows = list.data ?? [];
  // Only what is still listed stays selected.
  const listedSelection = rows.map(keyText).filter((key) => selected.has(key));

  const refilter = (change: () => void) => {
    change();
    setSelected(new Set());
    setNewType("");
    setNewStatus("");
    setMessage(null);
  };
  const toggle = (key: string) =>
    setSelected((before) => {
      const next = new Set(before);
      if (!next.delete(key)) next.add(key);
      return next;
    });
  const apply = () =>
    void action.run(async () => {
      const keys = rows.filter((row) => selected.has(keyText(row))).map((row) => row.key);
      const changed = await invoke<number>("manage_relationships_apply", { keys, relType: newType || null, status: couples && newStatus ? newStatus : null });
      setMessage(appliedText(changed));
    });
  const canApply = listedSelection.length > 0 && (newType !== "" || (couples && newStatus !== "")) && !action.busy;
  return (
    <DialogFrame
      title="Manage Relationships"
      onClose={onClose}
      size="wide"
      footer={<CloseButton onClose={onClose} />}
    >
      <div className="people-dialog-form">
        <label>
          Show relationships:
          <select value={shown} onChange={(event) => refilter(() => setShown(event.currentTarget.value))}>
            {(["couple", "parent_child"] as const).map((each) => (
              <optgroup key={each} label={each === "couple" ? "Couples" : "Parents and children"}>
                {typesOf(each).map(([code, name]) => (
                  <option key={code} value={`${each}:${code}`}>
                    {name}
                  </option>
                ))}
              </optgroup>
            ))}
          </select>
        </label>
        {couples && <CodeChoice label="Status" value={statusFilter} onChange={(value) => refilter(() => setStatusFilter(value))} blank="All statuses" codes={COUPLE_STATUSES} />}
      </div>
      <p className="people-dialog-count">
        Relationship Instances {rows.length}:{" "}
        <button type="button" disabled={rows.length === 0} onClick={() => setSelected(listedSelection.length === rows.length ? new Set() : new Set(rows.map(keyText)))}>
          Select All
        </button>
      </p>
      <RelationshipTable group={group} rows={rows} selected={selected} onToggle={toggle} />
      <div className="people-dialog-form">
        <CodeChoice label="Change selected relationships to this type:" value={newType} onChange={setNewType} blank="-- Select Relationship --" codes={typesOf(group)} />
        {couples && <CodeChoice label="Status:" value={newStatus} onChange={setNewStatus} blank="-- Keep Status --" codes={COUPLE_STATUSES} />}
        <button type="button" disabled={!canApply} onClick={apply}>
          Apply
        </button>
      </div>
      {message && <p role="status">{message}</p>}
      <Notice error={action.error ?? list.error} onDismiss={action.clearError} />
    </DialogFrame>
  );
}
