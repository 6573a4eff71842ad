// A calendar day as day, short month and year in the page's locale.
const DAY = new Intl.DateTimeFormat(undefined, { day: "numeric", month: "short", year: "numeric" });

export function dayText(date: Date): string {
  return DAY.format(date);
}
