// Orders a person's spouses: the first is the preferred one, shown first wherever the person's
// couples are listed.
import { useEffect, useState, type KeyboardEvent } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../../backend/bridge";
import { DialogFrame } from "../../controls/DialogFrame";
import { Notice } from "../../controls/Notice";
import { displayDate } from "../../format/dateDisplay";
import { CancelAnd } from "./DialogButtons";
import { byMarriageDate, moveRow, sameOrder, type SpouseOrderRow } from "./spouseOrder";
import "./dialogs.css";

export interface SpouseOrderDialogProps {
  personId: number;
  onClose: () => void;
  // After the order was saved, with the couples in their new order.
  onChanged: (relationshipIds: number[]) => void;
}

const marriageText = (row: SpouseOrderRow) => [displayDate(row.marriage_date ?? ""), row.marriage_place ?? ""].filter(Boolean).join(" in ");

export function SpouseOrderDialog({ personId, onClose, onChanged }: SpouseOrderDialogProps) {
  const loaded = useCommandQuery<SpouseOrderRow[]>("spouse_order", { personId });
  const [rows, setRows] = useState<SpouseOrderRow[]>([]);
  // The selection follows its row as the rows move.
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const action = useCommandAction();
  useEffect(() => {
    setRows(loaded.data ?? []);
    setSelectedId(loaded.data?.[0]?.relationship_id ?? null);
  }, [loaded.data]);

  const stored = loaded.data ?? [];
  const sorted = byMarriageDate(rows);
  const selected = Math.max(
    rows.findIndex((row) => row.relationship_id === selectedId),
    0,
  );
  const move = (by: number) => setRows(moveRow(rows, selected, by));
  const save = () =>
    void action.run(async () => {
      const relationshipIds = rows.map((row) => row.relationship_id);
      await invoke("set_spouse_order", { personId, relationshipIds });
      onChanged(relationshipIds);
      onClose();
    });
  const onKeyDown = (event: KeyboardEvent) => {
    const by = event.key === "ArrowUp" ? -1 : event.key === "ArrowDown" ? 1 : 0;
    if (by === 0 || rows.length === 0) return;
    event.preventDefault();
    setSelectedId(rows[Math.min(Math.max(selected + by, 0), rows.length - 1)].relationship_id);
  };
  return (
    <DialogFrame title="Set Spouse Order" onClose={onClose} footer={<CancelAnd label="OK" disabled={sameOrder(rows, stored) || action.busy} onCancel={onClose} onAction={save} />}>
      {loaded.data && rows.length === 0 ? (
        <p className="hint">No spouses recorded.</p>
      ) : (
        <div className="spouse-order">
          <div className="people-dialog-scroll" tabIndex={0} data-autofocus aria-label="Spouses" onKeyDown={onKeyDown}>
            <table className="people-dialog-table">
              <thead>
                <tr>
                  <th>Name</th>
                  <th>Marriage</th>
                  <th />
                </tr>
              </thead>
              <tbody>
                {rows.map((row, index) => (
                  <tr key={row.relationship_id} aria-selected={index === selected} className={index === selected ? "selected" : undefined} onClick={() => setSelectedId(row.relationship_id)}>
                    <td>{row.name}</td>
                    <td>{marriageText(row)}</td>
                    <td>{index === 0 ? "Preferred" : ""}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          <div className="customize-view-buttons">
            <button type="button" disabled={action.busy || selected === 0} onClick={() => move(-1)}>
              Move up
            </button>
            <button type="button" disabled={action.busy || selected >= rows.length - 1} onClick={() => move(1)}>
              Move down
            </button>
            <button type="button" disabled={action.busy || rows.length < 2 || sameOrder(rows, sorted)} onClick={() => setRows(sorted)}>
              Sort by marriage date
            </button>
            <button type="button" disabled={action.busy || selected === 0} onClick={() => move(-selected)}>
              Preferred Spouse
            </button>
          </div>
        </div>
      )}
      <Notice error={loaded.error ?? action.error} onDismiss={action.clearError} />
    </DialogFrame>
  );
}
