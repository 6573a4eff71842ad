// Work over a long list done a share a task, from the next task on, so that the frames due
// meanwhile are painted and a keystroke waits for one share at most.

// Calls `make(at)` for every place below `count`, `share` places a task; returns what stops it.
export function inShares(count: number, share: number, make: (at: number) => void): () => void {
  let at = 0;
  let pending: ReturnType<typeof setTimeout> | null = null;
  const step = () => {
    for (const end = Math.min(count, at + share); at < end; at += 1) make(at);
    pending = at < count ? setTimeout(step, 0) : null;
  };
  pending = setTimeout(step, 0);
  return () => {
    if (pending !== null) clearTimeout(pending);
  };
}
