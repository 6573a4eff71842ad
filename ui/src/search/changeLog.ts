// What the change list shows of a row of the tree's change log: its text, its local time, and
// whether it passes the list's filter.
import type { ChangeLogEntry } from "../backend/records";

export const CHANGE_PAGE = 50;

export function changeText(entry: ChangeLogEntry): string {
  const label = entry.label || "Edit";
  if (entry.action === "undo") return `Undid: ${label}`;
  if (entry.action === "redo") return `Redid: ${label}`;
  return label;
}

// The filter looks only at the rows already loaded: the text and the person's name.
export function filterChanges(entries: readonly ChangeLogEntry[], filter: string): readonly ChangeLogEntry[] {
  const wanted = filter.trim().toLowerCase();
  if (wanted === "") return entries;
  return entries.filter((entry) => `${changeText(entry)} ${entry.person_name}`.toLowerCase().includes(wanted));
}

export interface ChangeTime {
  date: string;
  dateTime: string;
}

const STORED_TIME = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})$/;

// The stored UTC time in the page's zone (or the one given), or null when it cannot be read, so
// that the row shows it unchanged.
export function changeTime(timestamp: string, locale?: string, timeZone?: string): ChangeTime | null {
  const parts = STORED_TIME.exec(timestamp);
  if (!parts) return null;
  const [year, month, day, hour, minute, second] = parts.slice(1).map(Number);
  const moment = new Date(Date.UTC(year, month - 1, day, hour, minute, second));
  if (moment.getUTCMonth() !== month - 1 || moment.getUTCDate() !== day) return null;
  return {
    date: moment.toLocaleDateString(locale, { year: "numeric", month: "short", day: "numeric", timeZone }),
    dateTime: moment.toLocaleString(locale, { timeZone }),
  };
}
