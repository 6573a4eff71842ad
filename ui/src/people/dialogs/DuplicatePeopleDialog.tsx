// Lists the pairs of people who may be one person, previews a merge of a pair and merges it.
import { useState } from "react";
import type { PersonSummary } from "../../backend/records";
import { invoke, useCommandAction, useCommandQuery } from "../../backend/bridge";
import { DialogFrame } from "../../controls/DialogFrame";
import { Notice } from "../../controls/Notice";
import { countPhrase } from "../../format/counts";
import { CloseButton } from "./DialogButtons";
import "./dialogs.css";

export interface DuplicatePeopleDialogProps {
  onClose: () => void;
  onSelect: (id: number) => void;
  onChanged: () => void;
}

interface DuplicatePair {
  a: PersonSummary;
  b: PersonSummary;
  same_birth_year?: boolean | null;
}

interface MergePreview {
  keep: PersonSummary;
  duplicate: PersonSummary;
  duplicate_facts: number;
  duplicate_notes: number;
  duplicate_citations: number;
  conflicts: string[];
}

interface MergeResult {
  moved_facts: number;
  moved_notes: number;
  moved_citations: number;
}

const facts = (n: number) => countPhrase(n, "fact", "facts");
const notes = (n: number) => countPhrase(n, "note", "notes");
const citations = (n: number) => countPhrase(n, "citation", "citations");

function birthMatch(same: boolean | null | undefined): string {
  if (same === null || same === undefined) return "Unknown";
  return same ? "Same year" : "±1 year";
}

function previewText(preview: MergePreview): string {
  return `Keep ${preview.keep.display_name}, merge in ${preview.duplicate.display_name} (${facts(preview.duplicate_facts)}, ${notes(preview.duplicate_notes)}, ${citations(preview.duplicate_citations)}).`;
}

function mergedText(keep: number, duplicate: number, result: MergeResult): string {
  return `Merged person #${duplicate} into #${keep}. Moved ${facts(result.moved_facts)}, ${notes(result.moved_notes)}, and ${citations(result.moved_citations)}.`;
}

function pairsText(count: number): string {
  if (count === 0) return "No likely duplicates found.";
  return `${countPhrase(count, "possible duplicate pair", "possible duplicate pairs")} (similar names, birth within a year). Preview before merging; a merge can be undone.`;
}

function MergePanel({ preview, busy, onMerge }: { preview: MergePreview; busy: boolean; onMerge: () => void }) {
  return (
    <section className="duplicate-merge" aria-label="Merge preview">
      <p>{previewText(preview)}</p>
      {preview.conflicts.map((conflict) => (
        <p key={conflict} className="duplicate-conflict">
          ⚠ {conflict}
        </p>
      ))}
      <button type="button" disabled={busy} onClick={onMerge}>
        Merge
      </button>
    </section>
  );
}

export function DuplicatePeopleDialog({ onClose, onSelect, onChanged }: DuplicatePeopleDialogProps) {
  const pairs = useCommandQuery<DuplicatePair[]>("find_duplicates", { limit: 100 });
  const [preview, setPreview] = useState<MergePreview | null>(null);
  const [merged, setMerged] = useState<string | null>(null);
  const action = useCommandAction();

  const showPreview = (pair: DuplicatePair) =>
    void action.run(async () => {
      setMerged(null);
      setPreview(await invoke<MergePreview>("merge_preview", { keep: pair.a.id, duplicate: pair.b.id }));
    });
  const merge = (shown: MergePreview) =>
    void action.run(async () => {
      const result = await invoke<MergeResult>("merge_persons", { keep: shown.keep.id, duplicate: shown.duplicate.id });
      setPreview(null);
      setMerged(mergedText(shown.keep.id, shown.duplicate.id, result));
      onChanged();
      pairs.refresh();
    });
  const listed = pairs.data ?? [];
  return (
    <DialogFrame
      title="Find Duplicate People"
      onClose={onClose}
      size="wide"
      footer={<CloseButton onClose={onClose} />}
    >
      {!pairs.error && <p role="status">{pairs.data === null ? "Searching…" : pairsText(listed.length)}</p>}
      {merged && <p className="duplicate-merged">{merged}</p>}
      {listed.length > 0 && (
        <div className="people-dialog-scroll">
          <table className="people-dialog-table" aria-label="Possible duplicates">
            <tbody>
              {listed.map((pair) => (
                <tr key={`${pair.a.id}:${pair.b.id}`}>
                  {[pair.a, pair.b].map((person) => (
                    <td key={person.id}>
                      <button type="button" className="people-dialog-link" onClick={() => onSelect(person.id)}>
                        {person.display_name}
                      </button>
                    </td>
                  ))}
                  <td>{birthMatch(pair.same_birth_year)}</td>
                  <td>
                    <button type="button" disabled={action.busy} onClick={() => showPreview(pair)}>
                      Merge…
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      {preview && <MergePanel preview={preview} busy={action.busy} onMerge={() => merge(preview)} />}
      <Notice error={action.error ?? pairs.error} onDismiss={action.clearError} />
    </DialogFrame>
  );
}
