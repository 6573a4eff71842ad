// The strip in the window's corner that follows an update's download and installation.
import { useEffect, useRef, useState } from "react";
import { backendAvailable, invoke, listenUpdateProgress, listenUpdateReveal, useSubscription } from "../backend/bridge";
import { NO_STRIP, progressArrived, progressRevealed, stripView, type StripState, type UpdateProgress } from "./updateProgress";
import "./prompts.css";

function subscribeStrip(update: (change: (state: StripState) => StripState) => void): () => Promise<() => void> {
  return async () => {
    if (!backendAvailable) return () => {};
    const ends = await Promise.all([
      listenUpdateProgress((payload) => update((state) => progressArrived(state, payload))),
      listenUpdateReveal((payload) => update((state) => progressRevealed(state, payload))),
    ]);
    return () => ends.forEach((end) => end());
  };
}

export function UpdateProgressPanel() {
  const [strip, setStrip] = useState<StripState>(NO_STRIP);
  const arrived = useRef(false);
  const update = (change: (state: StripState) => StripState) => {
    arrived.current = true;
    setStrip(change);
  };
  useSubscription(subscribeStrip(update));

  // A window opened during a download shows it at once, unless an event already came.
  useEffect(() => {
    if (!backendAvailable) return;
    invoke<UpdateProgress | null>("update_progress").then(
      (progress) => {
        if (progress && !arrived.current) setStrip((state) => ({ ...state, progress }));
      },
      () => {},
    );
  }, []);

  if (!strip.progress || strip.hidden) return null;
  const view = stripView(strip.progress);
  return (
    <section className="update-strip" role="status" aria-live="polite" aria-label="Software update">
      <strong className="update-strip-title">{view.title}</strong>
      {view.value === null ? <progress /> : <progress value={view.value} max={view.max ?? undefined} />}
      <div className="update-strip-footer">
        <span className="hint">{view.detail}</span>
        <button type="button" title="Help → Check for Updates… shows it again" onClick={() => setStrip((state) => ({ ...state, hidden: true }))}>
          Hide
        </button>
      </div>
    </section>
  );
}
