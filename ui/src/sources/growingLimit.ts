// How many rows of a long list are drawn: a first page, one page more each time the list's end
// comes into view, and always far enough to hold the row that must show (the chosen one). A
// tree may hold ten thousand sources: drawing them all at once, and again after each keystroke
// of a find, would hold the window for a second.
import { useCallback, useEffect, useState } from "react";

export const PAGE_ROWS = 100;

// `list` names the rows (a new find or source starts again at one page); `mustShow` is the
// index of a row that must be drawn, or -1. The ref goes on an element after the drawn rows.
export function useGrowingLimit(list: string, mustShow: number): { limit: number; endRef: (element: Element | null) => void } {
  const [grown, setGrown] = useState({ list, limit: PAGE_ROWS });
  const limit = Math.max(grown.list === list ? grown.limit : PAGE_ROWS, mustShow + 1);
  const [end, setEnd] = useState<Element | null>(null);
  useEffect(() => {
    if (!end) return;
    const watcher = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) setGrown({ list, limit: limit + PAGE_ROWS });
    });
    watcher.observe(end);
    return () => watcher.disconnect();
  }, [end, list, limit]);
  const endRef = useCallback((element: Element | null) => setEnd(element), []);
  return { limit, endRef };
}
