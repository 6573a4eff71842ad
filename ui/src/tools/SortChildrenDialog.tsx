// Sort All Children By Birth: the families whose children would move, then one sort. With its
// warning turned off in the options the sort runs as soon as the preview comes.
import { useEffect, useRef, useState } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { countPhrase } from "../format/counts";
import { getPreference } from "../prefs/settingsStore";
import type { ToolDialogInput } from "./toolDialog";
import "./tools.css";

export type SortChildrenDialogProps = ToolDialogInput;

interface FamilyReorder {
  relationship_id: number;
  parents: string;
  before: string[];
  after: string[];
}

const IN_ORDER = "All children are already in birth order.";

export function SortChildrenDialog({ revision, onClose, onDone }: SortChildrenDialogProps) {
  const preview = useCommandQuery<FamilyReorder[]>("sort_children_preview", {}, revision);
  const action = useCommandAction();
  const [warn] = useState(() => getPreference("warnings.sortChildren") !== false);
  const acted = useRef(false);
  const families = preview.data;

  const sort = () =>
    void action.run(async () => {
      const sorted = await invoke<number>("sort_children_apply");
      onDone(`Sorted the children of ${countPhrase(sorted, "family", "families")} by birth.`);
      onClose();
    });
  useEffect(() => {
    if (warn || families === null || acted.current) return;
    acted.current = true;
    if (families.length > 0) {
      sort();
    } else {
      onDone(IN_ORDER);
      onClose();
    }
  });

  return (
    <DialogFrame
      title="Sort All Children By Birth"
      onClose={onClose}
      size="wide"
      footer={
        <>
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="primary" disabled={!families || families.length === 0 || action.busy} onClick={sort}>
            Sort
          </button>
        </>
      }
    >
      <Notice error={preview.error ?? action.error} onDismiss={action.clearError} />
      <SortPreview families={families} />
    </DialogFrame>
  );
}

function SortPreview({ families }: { families: FamilyReorder[] | null }) {
  if (families === null) return <p className="muted">Checking families…</p>;
  if (families.length === 0) return <p>{IN_ORDER}</p>;
  return (
    <>
      <p>{`${countPhrase(families.length, "family", "families")} will be reordered. Children without a birth date stay in their current order, after the others.`}</p>
      <div className="tool-table-wrap">
        <table className="tool-table">
          <thead>
            <tr>
              <th>Parents</th>
              <th>Current order</th>
              <th>New order</th>
            </tr>
          </thead>
          <tbody>
            {families.map((family) => (
              <tr key={family.relationship_id}>
                <td>{family.parents || "(unknown parents)"}</td>
                <td>{family.before.join(", ")}</td>
                <td>{family.after.join(", ")}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </>
  );
}
