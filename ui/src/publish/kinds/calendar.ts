// The Calendar: a month a table, birthdays and anniversaries on their days.
import { MONTHS } from "../../format/dateDisplay";
import { preferredFact } from "../reportModel";
import { coupleLabel, includedCouples, storedDate, table, type KindBuild, type KindContext } from "./shared";

const MONTH_NAMES = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];
const WEEKDAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
// Only a date with day and month and no approximation falls on a day.
const DAY_DATE = /^(?:@#DGREGORIAN@\s*)?(\d{1,2}) ([A-Z]{3})(?: \d{1,4}(?:\/\d{1,2})?)?$/i;

function dayOf(text: string): { month: number; day: number } | null {
  const match = DAY_DATE.exec(text.trim());
  if (!match) return null;
  const month = MONTHS.indexOf(match[2].toUpperCase());
  const day = Number(match[1]);
  return month >= 0 && day >= 1 && day <= 31 ? { month, day } : null;
}

// Dates of any year from 1, which Date.UTC would read as 19xx below 100.
function utcDate(year: number, month: number, day: number): Date {
  const date = new Date(0);
  date.setUTCFullYear(year, month, day);
  return date;
}

const daysIn = (year: number, month: number) => utcDate(year, month + 1, 0).getUTCDate();

export function calendarReport(context: KindContext): KindBuild {
  const year = context.options.calendarYear;
  const entries = new Map<string, string[]>();
  const place = (date: string, text: string) => {
    const found = dayOf(date);
    if (!found) return;
    let { day } = found;
    let suffix = "";
    if (found.month === 1 && day === 29 && daysIn(year, 1) === 28) {
      day = 28;
      suffix = " (29 Feb)";
    }
    if (day > daysIn(year, found.month)) return;
    const key = `${found.month}-${day}`;
    entries.set(key, [...(entries.get(key) ?? []), `${text}${suffix}`]);
  };
  for (const person of context.included) place(storedDate(preferredFact(person.facts, "BIRT")), `Birthday: ${person.name}`);
  for (const couple of includedCouples(context)) {
    const label = coupleLabel(context, couple);
    if (label !== null) place(storedDate(preferredFact(couple.facts, "MARR")), `Anniversary: ${label}`);
  }
  const blocks = MONTH_NAMES.map((monthName, month) => {
    const offset = utcDate(year, month, 1).getUTCDay();
    const cells: string[] = Array.from({ length: offset }, () => "");
    for (let day = 1; day <= daysIn(year, month); day += 1) cells.push([String(day), ...(entries.get(`${month}-${day}`) ?? [])].join("\n"));
    while (cells.length % 7 !== 0) cells.push("");
    const rows = [];
    for (let week = 0; week < cells.length; week += 7) rows.push({ cells: cells.slice(week, week + 7) });
    return table(WEEKDAYS, rows, { heading: `${monthName} ${year}`, pageBreak: month > 0, header: "boxed", divider: "solid" });
  });
  return { blocks };
}
