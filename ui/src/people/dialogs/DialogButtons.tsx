// The footers of the People dialogs: Cancel and the dialog's own action, or Close alone.
export function CancelAnd({ label, disabled, onCancel, onAction }: { label: string; disabled: boolean; onCancel: () => void; onAction: () => void }) {
  return (
    <>
      <button type="button" onClick={onCancel}>
        Cancel
      </button>
      <button type="button" disabled={disabled} onClick={onAction}>
        {label}
      </button>
    </>
  );
}

export function CloseButton({ onClose }: { onClose: () => void }) {
  return (
    <button type="button" onClick={onClose}>
      Close
    </button>
  );
}
