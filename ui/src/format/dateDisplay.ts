// Stored GEDCOM dates as the user wants to read them. Every style shown here reads back as the
// same date in the date entry field, which is why a numeric month appears only where it cannot
// be misread.
import { getPreference, type PreferenceKey, type PreferenceValue } from "../prefs/settingsStore";

export interface DatePreferences {
  order: string;
  day: string;
  month: string;
  separator: string;
  ancient: string;
  about: string;
  before: string;
  after: string;
  between: string;
  estimated?: string;
  calculated?: string;
  inputOrder?: string;
}

export const DEFAULT_DATE_PREFERENCES: DatePreferences = {
  order: "dmy",
  day: "05",
  month: "Mar",
  separator: " ",
  ancient: "BC & AD",
  about: "Abt.",
  before: "Bef.",
  after: "Aft.",
  between: "Bet.",
  estimated: "Est.",
  calculated: "Cal.",
  inputOrder: "dmy",
};

type PreferenceReader = <K extends PreferenceKey>(key: K) => PreferenceValue;

// The user's current choices; the Options dialog reads its unsaved ones instead.
export function datePreferences(read: PreferenceReader = getPreference): DatePreferences {
  const text = (key: PreferenceKey) => String(read(key));
  return {
    order: text("dates.displayOrder"),
    day: text("dates.dayStyle"),
    month: text("dates.monthStyle"),
    separator: text("dates.separator"),
    ancient: text("dates.ancient"),
    about: text("dates.labelAbout"),
    before: text("dates.labelBefore"),
    after: text("dates.labelAfter"),
    between: text("dates.labelBetween"),
    estimated: text("dates.labelEstimated"),
    calculated: text("dates.labelCalculated"),
    inputOrder: text("dates.inputOrder"),
  };
}

// Whether a typed numeric date is read month first.
export function inputMonthFirst(): boolean {
  return datePreferences().inputOrder === "mdy";
}

// The month words of stored dates.
export const MONTHS = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"];
const MONTH_NAMES = [
  "January", "February", "March", "April", "May", "June",
  "July", "August", "September", "October", "November", "December",
];
const SIMPLE_DATE = new RegExp(`^(?:(\\d{1,2}) )?(?:(${MONTHS.join("|")}) )?(\\d{1,4})(?:/(\\d{1,2}))?( B\\.C\\.)?$`, "i");

function yearText(year: string, secondYear: string | undefined, bc: boolean, prefs: DatePreferences): string {
  const common = prefs.ancient === "BCE & CE";
  if (secondYear !== undefined) return `${year}/${secondYear}`;
  if (bc) return `${Number(year)}${common ? " BCE" : " B.C."}`;
  // A bare year below 100 could be taken for a day.
  if (Number(year) < 100) return `${Number(year)}${common ? " CE" : " A.D."}`;
  return year;
}

function monthText(index: number, style: string): string {
  if (style === "MAR") return MONTHS[index];
  if (style === "March") return MONTH_NAMES[index];
  if (style === "MARCH") return MONTH_NAMES[index].toUpperCase();
  return MONTHS[index][0] + MONTHS[index].slice(1).toLowerCase();
}

export function formatDatePart(text: string, prefs: DatePreferences): string {
  const trimmed = text.trim();
  const match = SIMPLE_DATE.exec(trimmed);
  if (!match || (match[5] !== undefined && match[5] !== " B.C.")) return trimmed;
  const [, dayDigits, monthName, year, secondYear, bcMark] = match;
  const bc = bcMark !== undefined;
  const month = monthName === undefined ? -1 : MONTHS.indexOf(monthName.toUpperCase());
  const day =
    dayDigits === undefined ? undefined : prefs.day.startsWith("05") ? dayDigits.padStart(2, "0") : String(Number(dayDigits));
  const numeric =
    (prefs.month === "03" || prefs.month === "3") &&
    day !== undefined &&
    month >= 0 &&
    !bc &&
    secondYear === undefined &&
    Number(year) >= 100 &&
    prefs.order === (prefs.inputOrder || "dmy");
  if (numeric) {
    const separator = prefs.separator === " " ? "/" : prefs.separator;
    const monthNumber = prefs.month === "03" ? String(month + 1).padStart(2, "0") : String(month + 1);
    const parts = prefs.order === "mdy" ? [monthNumber, day, year] : [day, monthNumber, year];
    return parts.join(separator);
  }
  const dayPart = day !== undefined && prefs.day.endsWith(".") && prefs.separator === " " ? `${day}.` : day;
  const monthPart = month >= 0 ? monthText(month, prefs.month) : undefined;
  const parts = prefs.order === "mdy" ? [monthPart, dayPart] : [dayPart, monthPart];
  return [...parts.filter((part) => part !== undefined), yearText(year, secondYear, bc, prefs)].join(prefs.separator);
}

function qualifierLabel(word: string, prefs: DatePreferences): string {
  switch (word) {
    case "ABT":
      return prefs.about;
    case "EST":
      return prefs.estimated || "Est.";
    case "CAL":
      return prefs.calculated || "Cal.";
    case "BEF":
      return prefs.before;
    case "AFT":
      return prefs.after;
    case "FROM":
      return "From";
    default:
      return "To";
  }
}

const RANGE = /^(?:(ABT|EST|CAL) )?BET (.+) AND (.+)$/i;
const PERIOD = /^FROM (.+) TO (.+)$/i;
const QUALIFIED = /^(ABT|BEF|AFT|CAL|EST|FROM|TO) (.+)$/i;

export function displayDate(text: string, prefs: DatePreferences = datePreferences()): string {
  const trimmed = text.trim();
  if (trimmed === "") return "";
  // Most stored dates begin with a day or a year: no keyword to look for.
  if (trimmed.charCodeAt(0) <= 57) return formatDatePart(trimmed, prefs);
  const range = RANGE.exec(trimmed);
  if (range) {
    const qualifier = range[1] === undefined ? "" : `${qualifierLabel(range[1].toUpperCase(), prefs)} `;
    return `${qualifier}${prefs.between} ${formatDatePart(range[2], prefs)}–${formatDatePart(range[3], prefs)}`;
  }
  const period = PERIOD.exec(trimmed);
  if (period) return `From ${formatDatePart(period[1], prefs)} to ${formatDatePart(period[2], prefs)}`;
  const qualified = QUALIFIED.exec(trimmed);
  if (qualified) return `${qualifierLabel(qualified[1].toUpperCase(), prefs)} ${formatDatePart(qualified[2], prefs)}`;
  return formatDatePart(trimmed, prefs);
}

export function yearOf(text: string): number | undefined {
  const match = /\d{3,4}(?!\d)/.exec(text);
  if (!match) return undefined;
  const year = Number(match[0]);
  return year >= 1 && year <= 9999 ? year : undefined;
}

export function lifeSpan(birth: string, death: string): string {
  const born = yearOf(birth);
  const died = yearOf(death);
  if (born === undefined && died === undefined) return "";
  return `${born ?? ""} – ${died ?? ""}`;
}
