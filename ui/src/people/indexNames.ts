// How a person is named in the People index: the family order turns the shown name round.
export type IndexSort = "family" | "given";

export const SORT_CHOICES: readonly [IndexSort, string][] = [
  ["family", "Family, Given Name"],
  ["given", "Given Family Name"],
];

// "Anna Maria Berg" reads "Berg, Anna Maria" in the family order; an empty name "(unnamed)".
export function indexName(displayName: string, sort: IndexSort): string {
  const words = displayName.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return "(unnamed)";
  if (sort !== "family" || words.length === 1) return words.join(" ");
  return `${words.at(-1)}, ${words.slice(0, -1).join(" ")}`;
}
