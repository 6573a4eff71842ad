// Sort All Children By Birth: the families whose children would move, then one sort. With its
// warning turned off in the options the sort runs as soon as the preview comes.
import { useEffect, useRef, useState } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import { countPhrase } from "../format/counts";
import { getPreference } from "../prefs/settingsStore";
import { PreviewDialog } from "./PreviewDialog";
import { PreviewTable } from "./PreviewTable";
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
    <PreviewDialog title="Sort All Children By Birth" onClose={onClose} action={{ label: "Sort", enabled: families !== null && families.length > 0 && !action.busy, run: sort }}>
      <Notice error={preview.error ?? action.error} onDismiss={action.clearError} />
      <SortPreview families={families} />
    </PreviewDialog>
  );
}

function SortPreview({ families }: { families: FamilyReorder[] | null }) {
  if (families === null) return <p className="muted">Checking families…</p>;
  if (families.length === 0) return <p>{IN_ORDER}</p>;
  return (
    <>
      <p>{`${countPhrase(families.length, "family", "families")} will be reordered. Children without a birth date stay in their current order, after the others.`}</p>
      <PreviewTable
        headers={["Parents", "Current order", "New order"]}
        rows={families.map((family) => ({ key: family.relationship_id, cells: [family.parents || "(unknown parents)", family.before.join(", "), family.after.join(", ")] }))}
      />
    </>
  );
}
