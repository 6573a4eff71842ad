// The notes of one record: an editor for each stored note and one for a new note.
import { invoke } from "../backend/bridge";
import { capitalised, type LinkTarget, type Note } from "./model";
import { NoteEditor, type NoteDraft } from "./NoteEditor";

export function isResearchNote(note: Note): boolean {
  return (note.category ?? "").trim().toLowerCase() === "research";
}

function noteLabel(note: Note | null, target: LinkTarget): string {
  if (!note) return `New ${target.kind} note`;
  if (target.kind === "person" && isResearchNote(note)) return "Research note";
  return `${capitalised(target.kind)} note`;
}

export function NotesEditor({ note, target, onChanged, disabled }: { note: Note | null; target: LinkTarget; onChanged: () => void; disabled?: boolean }) {
  const person = target.kind === "person";
  const save = async (draft: NoteDraft) => {
    const fields = { text: draft.text, private: draft.private, format: draft.format, ...(person ? { category: draft.category } : {}) };
    if (!note) await invoke("add_note", { target, ...fields });
    else if (draft.text.trim() === "") await invoke("delete_note", { id: note.id });
    else await invoke("update_note", { id: note.id, ...fields });
    onChanged();
  };
  return (
    <NoteEditor
      label={noteLabel(note, target)}
      placeholder={note ? undefined : `${capitalised(target.kind)} Notes — add general notes about this ${target.kind} here`}
      note={note}
      save={save}
      offerType={person}
      disabled={disabled}
      emptyAfterNew
    />
  );
}

export function RecordNotes({ notes, target, onChanged, disabled }: { notes: Note[]; target: LinkTarget; onChanged: () => void; disabled?: boolean }) {
  return (
    <div className="record-notes">
      {notes.map((note) => (
        <NotesEditor key={note.id} note={note} target={target} onChanged={onChanged} disabled={disabled} />
      ))}
      <NotesEditor note={null} target={target} onChanged={onChanged} disabled={disabled} />
    </div>
  );
}
