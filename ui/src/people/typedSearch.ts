// A search field's text and the query it sends: the query follows SEARCH_DELAY_MS after the last
// key, so that a name typed fast asks once, and at once when the field is emptied.
import { useEffect, useState } from "react";

export const SEARCH_DELAY_MS = 140;

export function useSearch(): { typed: string; query: string; type: (text: string) => void } {
  const [typed, setTyped] = useState("");
  const [query, setQuery] = useState("");
  useEffect(() => {
    if (typed.trim() === "") {
      setQuery("");
      return undefined;
    }
    const timer = setTimeout(() => setQuery(typed.trim()), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [typed]);
  return { typed, query, type: setTyped };
}
