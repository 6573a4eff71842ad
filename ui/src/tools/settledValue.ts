// A typed value that counts only once the typing has paused, so that a lookup runs once per
// pause instead of once per keystroke.
import { useEffect, useState } from "react";

export const TYPING_PAUSE_MS = 160;

export function useSettledValue<T>(value: T, pauseMs = TYPING_PAUSE_MS): T {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(value), pauseMs);
    return () => clearTimeout(timer);
  }, [value, pauseMs]);
  return settled;
}
