// A source's bibliography entry, as the back end renders it from the source's template or its
// free-form fields.
import { useCommandQuery } from "../backend/bridge";

interface BibliographyEntry {
  source_id: number;
  text: string;
}

// The entry of one source, or "" until the list arrives or when the back end lists none for it.
export function useBibliographyEntry(sourceId: number | null, revision: number): string {
  const entries = useCommandQuery<BibliographyEntry[]>("source_bibliography", {}, revision, sourceId !== null);
  return (entries.data ?? []).find((entry) => entry.source_id === sourceId)?.text ?? "";
}
