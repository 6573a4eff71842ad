// The Plan home page's sentences: what the tree holds, how its backups stand, how big its file
// is and whom to continue with. Pure, so that each reading is fixed by a table of cases.
import type { BackupRecord, LoadedPerson } from "../backend/records";
import { countPhrase, statCount } from "../format/counts";
import { dayText } from "../format/dayText";
import { selectedPersonName } from "../format/personNames";

export const PRIVATIZED_TEXT =
  "This tree is privatized: living people are masked and it cannot be edited until privatizing is turned off.";

// The reply of `backup_status`, as far as the page reads it.
export interface BackupStatus {
  prefs: { enabled: boolean; on_close: boolean; interval_minutes: number; after_edits: number; keep: number };
  folder: string;
  last: BackupRecord | null;
  last_success: BackupRecord | null;
  auto_backups: string[];
  unverified_backups: { path: string; reason: string }[];
}

export type BackupHealth = "danger" | "warning" | "success";

// A week: a last success older than this no longer counts as a healthy backup.
const HEALTHY_SECONDS = 168 * 3600;

export function backupHealth(status: BackupStatus | null, nowSeconds: number): BackupHealth {
  if (status?.last && !status.last.ok) return "danger";
  const success = status?.last_success;
  if (!success || nowSeconds - success.time > HEALTHY_SECONDS) return "warning";
  return "success";
}

// "a", "a and b", "a, b and c".
function joinList(parts: readonly string[]): string {
  if (parts.length < 2) return parts.join("");
  return `${parts.slice(0, -1).join(", ")} and ${parts[parts.length - 1]}`;
}

const RECORD_WORDS: readonly [key: string, singular: string, plural: string, always: boolean][] = [
  ["master_sources", "source", "sources", true],
  ["citations", "citation", "citations", true],
  ["places", "place", "places", false],
  ["media", "media item", "media items", false],
];

export function countsSentence(stats: Record<string, unknown> | undefined): string {
  const count = (key: string) => statCount(stats, key) ?? 0;
  if (count("persons") === 0) return "No one has been added to this tree yet.";
  const people = [
    countPhrase(count("persons"), "person", "people"),
    countPhrase(count("marriages"), "marriage", "marriages"),
    countPhrase(count("facts"), "fact", "facts"),
  ];
  const records = RECORD_WORDS.filter(([key, , , always]) => always || count(key) !== 0).map(([key, one, many]) =>
    countPhrase(count(key), one, many),
  );
  return `${joinList(people)}, with ${joinList(records)}.`;
}

function backupPhrase(status: BackupStatus | null): string {
  if (status?.last && !status.last.ok) return "the last backup failed";
  const success = status?.last_success;
  return success ? `last backed up ${dayText(new Date(success.time * 1000))}` : "never backed up";
}

export interface LeadSentence {
  text: string;
  // The sentence up to the backup phrase.
  head: string;
  // The backup phrase as the sentence ends with it, shown as a warning unless healthy.
  backup: string;
  warning: boolean;
}

// The counts, the saved date and the backup phrase, joined by "; " and ended by ".".
export function leadSentence(
  stats: Record<string, unknown> | undefined,
  savedAt: string | null | undefined,
  status: BackupStatus | null,
  nowSeconds: number,
): LeadSentence {
  const saved = savedAt ? new Date(savedAt) : null;
  const savedPart = saved && !Number.isNaN(saved.getTime()) ? `Last saved ${dayText(saved)}` : null;
  const phrase = backupPhrase(status);
  const backup = savedPart ? phrase : phrase.charAt(0).toUpperCase() + phrase.slice(1);
  const head = `${countsSentence(stats)} ${savedPart ? `${savedPart}; ` : ""}`;
  return {
    text: `${head}${backup}.`,
    head,
    backup,
    warning: backupHealth(status, nowSeconds) !== "success",
  };
}

const KB = 1024;
const MB = 1024 * 1024;

export function fileSizeText(bytes: number | null | undefined): string {
  if (typeof bytes !== "number" || !Number.isFinite(bytes) || bytes < 0) return "—";
  if (bytes < KB) return `${bytes} bytes`;
  if (bytes < MB) return `${Math.round(bytes / KB)} KB`;
  return `${(bytes / MB).toFixed(1)} MB`;
}

export const CONTINUE_LIMIT = 6;

export interface ContinueEntry {
  id: number;
  current: boolean;
}

// The current person first, then the recently visited ones not yet listed.
export function continueWith(current: number | null, recent: readonly { id: number }[]): ContinueEntry[] {
  const ids = [...(current === null ? [] : [current]), ...recent.map((person) => person.id)];
  return [...new Set(ids)].slice(0, CONTINUE_LIMIT).map((id) => ({ id, current: id === current }));
}

export function settingsLine(prefs: BackupStatus["prefs"]): string {
  if (!prefs.enabled) return "Automatic backups are off (Tools → Options… → General).";
  const triggers = [
    prefs.on_close ? "when the tree is closed" : null,
    prefs.interval_minutes ? `every ${prefs.interval_minutes} minutes` : null,
    prefs.after_edits ? `after ${prefs.after_edits} changes` : null,
  ].filter(Boolean);
  return `Automatic backups: ${triggers.join(", ")}; keeping ${prefs.keep}.`;
}

function backupCount(count: number): string {
  return `${count} automatic backup${count === 1 ? "" : "s"}`;
}

export function countLine(status: BackupStatus): string {
  const verified = status.auto_backups.length;
  const unverified = status.unverified_backups.length;
  const detail = unverified ? ` (${verified} verified, ${unverified} not yet verified)` : "";
  return `Folder: ${status.folder} · ${backupCount(verified + unverified)}${detail}`;
}

export function unverifiedLine(status: BackupStatus): string | null {
  const unverified = status.unverified_backups;
  if (unverified.length === 0) return null;
  const kept =
    unverified.length === 1
      ? " could not be verified and was kept; it will be checked again."
      : " could not be verified and were kept; they will be checked again.";
  const reason = unverified[0].reason.trim().replace(/\.$/, "");
  const because = reason ? ` ${reason.charAt(0).toUpperCase()}${reason.slice(1)}.` : "";
  return `${backupCount(unverified.length)}${kept}${because}`;
}

// What "Show backups" reveals: the first automatic backup, else the first unverified one.
export function backupToShow(status: BackupStatus | null): string | null {
  return status?.auto_backups[0] ?? status?.unverified_backups[0]?.path ?? null;
}

function firstDate(person: LoadedPerson, tag: string): string | null {
  return person.facts?.find((fact) => fact.tag === tag)?.date?.display || null;
}

// A person's years beside the name: "1820–1889", "b. 1820" or "d. 1889".
export function personDates(person: LoadedPerson): string {
  const birth = firstDate(person, "BIRT");
  const death = firstDate(person, "DEAT");
  if (birth && death) return `${birth}–${death}`;
  if (birth) return `b. ${birth}`;
  return death ? `d. ${death}` : "";
}

// The home person as the classic look names it: given name and surname, then the dates known.
export function classicPersonText(person: LoadedPerson): string {
  const name = selectedPersonName(person) || "(unnamed)";
  const birth = firstDate(person, "BIRT");
  const death = firstDate(person, "DEAT");
  return birth || death ? `${name} (${birth ?? ""} - ${death ?? ""})` : name;
}
