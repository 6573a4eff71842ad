// Merging a GEDCOM file into the open tree: every record of the file is added as new, in one
// step that Edit → Undo takes back. A reminder offers a backup first.
import { useState } from "react";
import { failureText, invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import type { BackupRecord, TreeInfo } from "../backend/records";
import { useModernLook } from "../controls/look";
import { Notice } from "../controls/Notice";
import { PathField } from "../controls/PathField";
import { backupNowText, backupText } from "../format/backups";
import { formatCount } from "../format/counts";
import { usePreference } from "../prefs/settingsStore";
import type { ImportSummary } from "./migration";

// How many of the items a merge could not import the dialog lists.
export const ERRORS_SHOWN = 50;

export function mergeSentence(summary: ImportSummary): string {
  const media = summary.media !== 0 ? `, ${formatCount(summary.media)} media items` : "";
  return (
    `Merged ${formatCount(summary.individuals)} people, ${formatCount(summary.families)} families, ` +
    `${formatCount(summary.sources)} sources${media} and ${formatCount(summary.notes)} notes.`
  );
}

function BackupReminder() {
  const { data: status, error: statusError } = useCommandQuery<{ last_success: BackupRecord | null }>("backup_status");
  const [outcome, setOutcome] = useState<string | null>(null);
  const [backingUp, setBackingUp] = useState(false);
  const backUp = async () => {
    setBackingUp(true);
    setOutcome(null);
    try {
      setOutcome(backupNowText(await invoke<BackupRecord>("auto_backup_now")));
    } catch (failure) {
      setOutcome(failureText(failure));
    } finally {
      setBackingUp(false);
    }
  };
  return (
    <section className="workflow-reminder" aria-label="Back up first?">
      <strong>Back up first?</strong>
      <p>Merging adds many records at once. It can be undone with Edit → Undo, but a backup is the safest way back.</p>
      {status && <p className="hint">{backupText(status.last_success)}</p>}
      <Notice error={statusError} />
      <div>
        <button type="button" disabled={backingUp} onClick={() => void backUp()}>
          Back Up Now
        </button>
      </div>
      {outcome && <p role="status">{outcome}</p>}
      <p className="hint">This reminder can be turned off in Tools → Options… → Warnings.</p>
    </section>
  );
}

function MergeResult({ summary, onReviewDuplicates }: { summary: ImportSummary; onReviewDuplicates: () => void }) {
  return (
    <section className="merge-result" aria-label="Merge result">
      <p role="status">{mergeSentence(summary)}</p>
      {summary.errors.length > 0 && (
        <details>
          <summary>{formatCount(summary.errors.length)} items could not be imported</summary>
          <ul>
            {summary.errors.slice(0, ERRORS_SHOWN).map((error, index) => (
              <li key={index}>{error}</li>
            ))}
          </ul>
        </details>
      )}
      <p className="hint">People who were already in the tree now appear twice. Review possible duplicates to merge them.</p>
      <div>
        <button type="button" onClick={onReviewDuplicates}>
          Review possible duplicates…
        </button>
      </div>
    </section>
  );
}

export interface MergeGedcomPanelProps {
  tree: TreeInfo | null;
  onClose: () => void;
  onReviewDuplicates: () => void;
}

export function MergeGedcomPanel({ tree, onClose, onReviewDuplicates }: MergeGedcomPanelProps) {
  const modern = useModernLook();
  const [reminder] = usePreference("warnings.backupReminder");
  const [path, setPath] = useState("");
  const [summary, setSummary] = useState<ImportSummary | null>(null);
  const action = useCommandAction();

  const merge = () => {
    setSummary(null);
    void action.run(async () => setSummary(await invoke<ImportSummary>("merge_gedcom", { path: path.trim() })));
  };

  return (
    <form
      className="workflow-panel"
      onSubmit={(event) => {
        event.preventDefault();
        merge();
      }}
    >
      <h3>Merge a GEDCOM file into this tree</h3>
      {reminder === true && !summary && <BackupReminder />}
      <PathField label="GEDCOM file" value={path} onChange={setPath} kind="gedcom" autoFocus />
      <p className="hint">
        Every person, family, source and media link in the file is added to {tree?.name || "the open tree"}. Existing records are not
        changed. The whole merge is a single step you can undo with Edit → Undo.
      </p>
      {action.busy && <p role="status">Merging… A large file may take a while.</p>}
      <Notice error={action.error} />
      {summary && <MergeResult summary={summary} onReviewDuplicates={onReviewDuplicates} />}
      <div className="dialog-actions">
        <button type="submit" className={modern ? "m-btn m-btn--primary" : "primary"} disabled={!tree || action.busy || path.trim() === ""}>
          Merge
        </button>
        <button type="button" className={modern ? "m-btn" : undefined} onClick={onClose}>
          Close
        </button>
      </div>
    </form>
  );
}
