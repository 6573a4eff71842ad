// Earlier source titles offered while the user types a title, asked for once typing pauses.
import { useEffect, useState } from "react";
import { invoke } from "../backend/bridge";
import { usePreference } from "../prefs/settingsStore";

export const SUGGESTION_DELAY_MS = 180;

export function useTitleSuggestions(title: string, storedTitle: string): string[] {
  const [on] = usePreference("general.fastfields.sourceTitles");
  const [offered, setOffered] = useState<string[]>([]);
  const prefix = title.trim();
  const asks = on && title !== storedTitle && prefix !== "";
  useEffect(() => {
    setOffered([]);
    if (!asks) return;
    let current = true;
    const timer = setTimeout(() => {
      invoke<string[]>("fastfield_values", { field: "source_title", prefix, tag: null, limit: 12 }).then(
        (values) => current && setOffered((values ?? []).filter((value) => value !== prefix)),
        () => current && setOffered([]),
      );
    }, SUGGESTION_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [asks, prefix]);
  return offered;
}
