// The frame of a tool that previews what it would change and then changes it with one button.
import type { ReactNode } from "react";
import { DialogFrame } from "../controls/DialogFrame";

export interface PreviewAction {
  label: string;
  // Off until the preview shows something to change, and while the change runs.
  enabled: boolean;
  run: () => void;
}

export function PreviewDialog({ title, onClose, action, children }: { title: string; onClose: () => void; action: PreviewAction; children: ReactNode }) {
  return (
    <DialogFrame
      title={title}
      onClose={onClose}
      size="wide"
      footer={
        <>
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="primary" disabled={!action.enabled} onClick={action.run}>
            {action.label}
          </button>
        </>
      }
    >
      {children}
    </DialogFrame>
  );
}
