// The free-text note of a source or repository in its editor, and the save that writes the
// record and then the note under one id, so that a failed note never makes a second record.
import { useRef, useState } from "react";
import { invoke, useCommandQuery } from "../backend/bridge";
import type { RecordNote } from "../citations/model";

export type NoteKind = "master_source" | "repository";

export function useRecordSave(kind: NoteKind, existingId: number | null) {
  const stored = useCommandQuery<RecordNote | null>("get_record_note", { kind, id: existingId }, 0, existingId !== null);
  const [typed, setTyped] = useState<string | null>(null);
  // The id the back end gave the record: a retry after a failed note edits it instead of adding.
  const savedId = useRef<number | null>(existingId);
  const storedText = stored.data?.text ?? "";
  const text = typed ?? storedText;

  // Saves the record through `write` (given the id to edit, null for a new record), then the
  // note when the user changed it; the record's id.
  const save = async (write: (id: number | null) => Promise<number>): Promise<number> => {
    const id = await write(savedId.current);
    savedId.current = id;
    if (text !== storedText) await invoke("set_record_note", { kind, id, text, private: stored.data?.private ?? false });
    return id;
  };
  return { text, setText: setTyped, save, error: stored.error };
}
