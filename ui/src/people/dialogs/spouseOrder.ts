// The order of a person's spouses as the Set Spouse Order dialog changes it: rows moved one
// place, to the top, or sorted by marriage date.
export interface SpouseOrderRow {
  relationship_id: number;
  spouse_id: number;
  name: string;
  marriage_date?: string | null;
  marriage_place?: string | null;
  marriage_sort?: string | null;
}

// The row moved `by` places (negative is up), kept inside the list.
export function moveRow<T>(rows: readonly T[], index: number, by: number): T[] {
  const target = Math.min(Math.max(index + by, 0), rows.length - 1);
  const moved = [...rows];
  const [row] = moved.splice(index, 1);
  moved.splice(target, 0, row);
  return moved;
}

// Rows with a marriage sort key first, in key order; those without keep their order after them.
export function byMarriageDate(rows: readonly SpouseOrderRow[]): SpouseOrderRow[] {
  const dated = rows.filter((row) => row.marriage_sort);
  const undated = rows.filter((row) => !row.marriage_sort);
  // The sort is stable, so rows with equal keys keep their order.
  dated.sort((a, b) => (a.marriage_sort! < b.marriage_sort! ? -1 : a.marriage_sort! > b.marriage_sort! ? 1 : 0));
  return [...dated, ...undated];
}

export function sameOrder(a: readonly SpouseOrderRow[], b: readonly SpouseOrderRow[]): boolean {
  return a.length === b.length && a.every((row, index) => row.relationship_id === b[index].relationship_id);
}
