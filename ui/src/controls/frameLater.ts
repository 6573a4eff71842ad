// Values shown some frames after they change. The engine repaints a frame that changes both panes
// of a view (the options pane's buttons and the pages pane's progress line) as one area spanning
// them, some 30 ms, where each pane's change alone takes a few: one pane's change follows the
// other's by a frame instead.
import { useEffect, useRef, useState } from "react";

// Runs `then` once `frames` frames have been drawn from now; gives what stops it.
function afterFrames(frames: number, then: () => void): () => void {
  let frame = 0;
  let task: ReturnType<typeof setTimeout> | null = null;
  // A frame's callback runs before that frame is drawn: the step waits for the task after it.
  const step = (left: number) => {
    if (left === 0) return then();
    frame = requestAnimationFrame(() => {
      task = setTimeout(() => step(left - 1), 0);
    });
  };
  step(frames);
  return () => {
    cancelAnimationFrame(frame);
    if (task) clearTimeout(task);
  };
}

// `value` as it was `frames` frames ago, or newer; a newer value meanwhile is the one shown.
export function useFrameLater<T>(value: T, frames = 1): T {
  const [shown, setShown] = useState(value);
  const latest = useRef(value);
  latest.current = value;
  const stop = useRef<(() => void) | null>(null);
  useEffect(() => {
    if (stop.current || Object.is(value, shown)) return;
    stop.current = afterFrames(frames, () => {
      stop.current = null;
      setShown(latest.current);
    });
  });
  useEffect(
    () => () => {
      stop.current?.();
      stop.current = null;
    },
    [],
  );
  return shown;
}

// True `frames` frames after `value` turns true; false as soon as it turns false.
export function useTrueLater(value: boolean, frames: number): boolean {
  return useFrameLater(value, frames) && value;
}
