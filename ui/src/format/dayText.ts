// A calendar day as day, short month and year in the page's locale.
const DAY = new Intl.DateTimeFormat(undefined, { day: "numeric", month: "short", year: "numeric" });

export function dayText(date: Date): string {
  return DAY.format(date);
}

// Today as the user's calendar shows it, "YYYY-MM-DD", as stored dates are written.
export function localToday(now: Date = new Date()): string {
  const two = (value: number) => String(value).padStart(2, "0");
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
}
