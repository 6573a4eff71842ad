// Moving the selection between the collection's cells by key: left and right walk the items in
// order across groups, up and down keep the column, Home and End go to the ends.
import type { MediaGroup } from "./mediaModel";

export type GridKey = "ArrowLeft" | "ArrowRight" | "ArrowUp" | "ArrowDown" | "Home" | "End";

export const GRID_KEYS: ReadonlySet<string> = new Set<GridKey>(["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End"]);

interface Place {
  group: number;
  index: number;
}

function find(groups: readonly MediaGroup[], id: number | null): Place | null {
  for (let group = 0; group < groups.length; group += 1) {
    const index = groups[group].items.findIndex((item) => item.id === id);
    if (index >= 0) return { group, index };
  }
  return null;
}

// The same column in a group's first or last row, or its last item when that row is shorter.
function inRow(group: MediaGroup, row: number, column: number, columns: number): number {
  return Math.min(row * columns + column, group.items.length - 1);
}

function step(groups: readonly MediaGroup[], at: Place, key: GridKey, columns: number): Place | null {
  const group = groups[at.group];
  const column = at.index % columns;
  const lastRow = Math.floor((group.items.length - 1) / columns);
  const row = Math.floor(at.index / columns);
  switch (key) {
    case "ArrowLeft":
      if (at.index > 0) return { group: at.group, index: at.index - 1 };
      return at.group > 0 ? { group: at.group - 1, index: groups[at.group - 1].items.length - 1 } : null;
    case "ArrowRight":
      if (at.index < group.items.length - 1) return { group: at.group, index: at.index + 1 };
      return at.group < groups.length - 1 ? { group: at.group + 1, index: 0 } : null;
    case "ArrowUp": {
      if (row > 0) return { group: at.group, index: at.index - columns };
      const above = groups[at.group - 1];
      return above ? { group: at.group - 1, index: inRow(above, Math.floor((above.items.length - 1) / columns), column, columns) } : null;
    }
    case "ArrowDown": {
      if (row < lastRow) return { group: at.group, index: inRow(group, row + 1, column, columns) };
      const below = groups[at.group + 1];
      return below ? { group: at.group + 1, index: inRow(below, 0, column, columns) } : null;
    }
    case "Home":
      return { group: 0, index: 0 };
    case "End":
      return { group: groups.length - 1, index: groups[groups.length - 1].items.length - 1 };
  }
}

// The item a key selects, or null when it leads nowhere. Without a selection any key selects
// the first item.
export function gridStep(groups: readonly MediaGroup[], selectedId: number | null, key: GridKey, columns: number): number | null {
  const nonEmpty = groups.filter((group) => group.items.length > 0);
  if (nonEmpty.length === 0) return null;
  const at = find(nonEmpty, selectedId);
  const next = at ? step(nonEmpty, at, key, columns) : { group: 0, index: 0 };
  return next ? nonEmpty[next.group].items[next.index].id : null;
}
