// The Detailed Changes Report: the change list between two dates, with what privacy withholds.
import { table, type KindBuild, type KindContext } from "./shared";

const WITHHELD = "Details withheld by privacy options";
export const DATE_MESSAGE = "Enter the From and Through dates as YYYY-MM-DD, for example 2026-01-31.";
export const ORDER_MESSAGE = "The From date is after the Through date.";

// A date as yyyy-m-d with "-", "/" or "." between, as a sortable yyyy-mm-dd; none when it is no
// calendar date.
export function calendarDate(text: string): string | null {
  const match = /^(\d{4})([-/.])(\d{1,2})\2(\d{1,2})$/.exec(text.trim());
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[3]), Number(match[4])];
  const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
  const days = [31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1];
  if (days === undefined || day < 1 || day > days) return null;
  return `${match[1]}-${String(month).padStart(2, "0")}-${String(day).padStart(2, "0")}`;
}

export function changesReport(context: KindContext): KindBuild {
  const from = calendarDate(context.options.changesFrom);
  const through = calendarDate(context.options.changesTo);
  if (from === null || through === null) return { blocks: [], message: DATE_MESSAGE };
  if (from > through) return { blocks: [], message: ORDER_MESSAGE };
  const { includePrivate, privatizeLiving } = context.options;
  const rows = (context.data.changes ?? [])
    .filter((entry) => {
      const day = entry.timestamp.slice(0, 10);
      return day >= from && day <= through;
    })
    .map((entry) => {
      const person = entry.person_id === null || entry.person_id === undefined ? null : context.model.people.get(entry.person_id);
      const gone = entry.person_id !== null && entry.person_id !== undefined && (!person || person.masked);
      if (gone && !includePrivate) return { cells: [entry.timestamp, "", "", WITHHELD] };
      const details = includePrivate && !privatizeLiving ? (entry.label ?? "") : WITHHELD;
      return { cells: [entry.timestamp, entry.action, person?.name ?? entry.person_name ?? "", details] };
    });
  return { blocks: [table(["Changed (UTC)", "Action", "Person", "Details"], rows)] };
}
