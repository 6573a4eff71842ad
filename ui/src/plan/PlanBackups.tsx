// The home page's Backups section: how the last run went, the automatic-backup settings, the
// backups in the folder, and the actions that make or show one.
import type { CommandAction } from "../backend/bridge";
import { invoke } from "../backend/bridge";
import type { BackupRecord } from "../backend/records";
import { Notice } from "../controls/Notice";
import { classes } from "../controls/look";
import { backupNowText, backupText, backupTime } from "../format/backups";
import { backupToShow, countLine, settingsLine, unverifiedLine, type BackupStatus } from "./planText";

export interface PlanBackupsProps {
  status: BackupStatus | null;
  warning: boolean;
  action: CommandAction;
  outcome: string | null;
  onOutcome: (text: string) => void;
  onBackedUp: () => void;
  onFileAction: (command: string) => void;
  modern: boolean;
}

// The actions' names in each look.
const LABELS = {
  modern: { now: "Back up now", file: "Back up to a file…", restore: "Restore…", show: "Show backups" },
  classic: { now: "Back Up Now", file: "Backup…", restore: "Restore…", show: "Show Backups" },
};

function outcomeLine(last: BackupRecord | null): string {
  return last ? `${backupText(last)}.` : backupText(null);
}

export function PlanBackups({ status, warning, action, outcome, onOutcome, onBackedUp, onFileAction, modern }: PlanBackupsProps) {
  const labels = modern ? LABELS.modern : LABELS.classic;
  const shown = backupToShow(status);
  const backUpNow = () =>
    void action.run(async () => {
      onOutcome(backupNowText(await invoke<BackupRecord>("auto_backup_now")));
      onBackedUp();
    });
  const unverified = status ? unverifiedLine(status) : null;
  return (
    <section className={modern ? "plan-side-section" : "card"} aria-label="Backups">
      {modern ? (
        <h2 className="m-heading">Backups</h2>
      ) : (
        <div className="panel-heading">
          <h3>Backups</h3>
        </div>
      )}
      {status && (
        <div className={classes("plan-backup-lines", warning && "plan-warning")}>
          <p>{outcomeLine(status.last)}</p>
          {status.last && !status.last.ok && status.last_success && (
            <p>Last successful backup: {backupTime(status.last_success.time)}</p>
          )}
          <p>{settingsLine(status.prefs)}</p>
          <p className="m-meta">{countLine(status)}</p>
          {unverified && <p className="plan-warning">{unverified}</p>}
        </div>
      )}
      <Notice>{outcome}</Notice>
      <div className="plan-links">
        <button type="button" className="m-link-btn" disabled={action.busy} onClick={backUpNow}>
          {labels.now}
        </button>
        <button type="button" className="m-link-btn" onClick={() => onFileAction("backup")}>
          {labels.file}
        </button>
        <button type="button" className="m-link-btn" onClick={() => onFileAction("restore")}>
          {labels.restore}
        </button>
        {shown && (
          <button type="button" className="m-link-btn" onClick={() => void action.run(() => invoke("reveal_path", { path: shown }))}>
            {labels.show}
          </button>
        )}
      </div>
    </section>
  );
}
