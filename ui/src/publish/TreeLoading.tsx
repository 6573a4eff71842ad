// What a report or chart view shows before the tree's data is there: the load's failure with a
// retry, or that it is loading.
export function TreeLoading({ failure, retryLabel, onRetry }: { failure: string | null; retryLabel: string; onRetry: () => void }) {
  if (failure) {
    return (
      <div className="report-view error" role="alert">
        <span>{failure}</span>
        <button type="button" onClick={onRetry}>
          {retryLabel}
        </button>
      </div>
    );
  }
  return (
    <p className="hint report-view" role="status">
      Loading the tree…
    </p>
  );
}
