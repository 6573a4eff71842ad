// How a tree's backups read: the last run with its kind and time, or that there was none.
import type { BackupRecord } from "../backend/records";

const TIME = new Intl.DateTimeFormat(undefined, { day: "numeric", month: "short", year: "numeric", hour: "2-digit", minute: "2-digit" });

export function backupTime(seconds: number): string {
  return TIME.format(new Date(seconds * 1000));
}

// "Automatic backup 3 Mar 2026, 10:15", "… (could not remove …)", "Backup … failed: disk full",
// or "Never backed up.".
export function backupText(record: BackupRecord | null | undefined): string {
  if (!record) return "Never backed up.";
  const text = `${record.kind === "auto" ? "Automatic backup" : "Backup"} ${backupTime(record.time)}`;
  // A good run's error is the note of what pruning could not remove.
  if (record.ok) return record.error ? `${text} (${record.error})` : text;
  return `${text} failed${record.error ? `: ${record.error}` : ""}`;
}

// What "Back Up Now" reports of its run.
export function backupNowText(record: BackupRecord): string {
  return record.ok && record.path ? `Backed up to ${record.path}` : backupText(record);
}
