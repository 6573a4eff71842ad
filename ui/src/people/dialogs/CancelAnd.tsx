// The footer of the People dialogs: Cancel, then the dialog's own action.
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
