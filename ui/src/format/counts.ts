// Record counts as the window shows them: in the page's locale with digit grouping.
export function formatCount(value: number, locale?: string): string {
  return new Intl.NumberFormat(locale, { useGrouping: true, maximumFractionDigits: 0 }).format(value);
}

// A count of a tree's statistics, or none when the back end gave no number.
export function statCount(stats: Record<string, unknown> | undefined, key: string): number | undefined {
  const value = stats?.[key];
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}

// "1 person", "2 people": the singular exactly for one.
export function countPhrase(value: number, singular: string, plural: string, locale?: string): string {
  return `${formatCount(value, locale)} ${value === 1 ? singular : plural}`;
}
