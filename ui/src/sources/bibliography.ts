// A source's bibliography entry, as the back end renders it from the source's template or its
// free-form fields.
import { useCommandQuery } from "../backend/bridge";

interface BibliographyEntry {
  source_id: number;
  text: string;
}

// The entry of one source, or "" until the list arrives or when the back end lists none for it.
// `asking` holds the question back while something shown sooner waits for its reply.
export function useBibliographyEntry(sourceId: number | null, revision: number, asking = true): string {
  const entries = useCommandQuery<BibliographyEntry[]>("source_bibliography", {}, revision, sourceId !== null && asking);
  return (entries.data ?? []).find((entry) => entry.source_id === sourceId)?.text ?? "";
}
