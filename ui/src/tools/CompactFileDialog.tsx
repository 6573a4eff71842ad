// Compact File: checks the tree for damage and rebuilds its file without unused space.
import { useState } from "react";
import { invoke, useCommandAction } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import type { ToolDialogInput } from "./toolDialog";
import "./tools.css";

export type CompactFileDialogProps = ToolDialogInput;

interface CompactResult {
  bytes_before: number;
  bytes_after: number;
}

const MEGABYTE = 1_048_576;

// Megabytes with one decimal from one megabyte on, else whole kilobytes (never 0 KB).
export function fileSizeText(bytes: number): string {
  if (bytes >= MEGABYTE) return `${(bytes / MEGABYTE).toFixed(1)} MB`;
  return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}

export function CompactFileDialog({ onClose, onDone }: CompactFileDialogProps) {
  const [sizes, setSizes] = useState<string | null>(null);
  const action = useCommandAction();
  const compact = () =>
    void action.run(async () => {
      const result = await invoke<CompactResult>("compact_file");
      const text = `${fileSizeText(result.bytes_before)} → ${fileSizeText(result.bytes_after)}`;
      setSizes(text);
      onDone(`Compacted the tree: ${text}.`);
    });
  return (
    <DialogFrame
      title="Compact File"
      onClose={onClose}
      size="narrow"
      footer={
        <>
          <button type="button" onClick={onClose}>
            {sizes ? "Close" : "Cancel"}
          </button>
          <button type="button" className="primary" disabled={action.busy || sizes !== null} onClick={compact}>
            {action.busy ? "Compacting…" : "Compact"}
          </button>
        </>
      }
    >
      <p>Compacting checks the tree for damage, then rebuilds the file to remove unused space. It does not change any records or the undo history.</p>
      {sizes && (
        <p className="tool-result" role="status">
          <strong>{sizes}</strong>
        </p>
      )}
      <Notice error={action.error} onDismiss={action.clearError} />
    </DialogFrame>
  );
}
