// What a field that checks its entry says under it.

export interface EntryFeedbackState {
  error?: string | null;
  hint?: string | null;
  note?: string | null;
  unrecognized?: boolean;
}

export function EntryFeedback({ state }: { state: EntryFeedbackState }) {
  if (state.error) {
    return (
      <div className="entry-error" role="alert">
        {state.error}
      </div>
    );
  }
  return (
    <>
      {state.hint && <div className="entry-hint" role="status">{`✓ ${state.hint}`}</div>}
      {state.note && <div className="entry-note" role="status">{`ℹ ${state.note}`}</div>}
      {state.unrecognized && (
        <div className="entry-unrecognized" role="status" title="No country in this place name is in the built-in gazetteer">
          ? Place not recognized
        </div>
      )}
    </>
  );
}
