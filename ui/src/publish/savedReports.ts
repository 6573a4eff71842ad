// Saved reports as the tree keeps them: entries without a text name or of a kind this build does
// not offer are not listed; options are read back by type and range.
import { reportKind } from "./kinds/catalogue";
import { readStoredOptions, type ReportOptions } from "./reportOptions";
import { entryId } from "./savedLists";

export interface SavedReport {
  id: string;
  name: string;
  kind: string;
  rootId: number | null;
  options: ReportOptions;
}

export function readSavedReports(entries: readonly Record<string, unknown>[], currentYear: number): SavedReport[] {
  return entries.flatMap((entry) => {
    if (typeof entry.name !== "string" || typeof entry.kind !== "string" || !reportKind(entry.kind)) return [];
    return [
      {
        id: entryId(entry)!,
        name: entry.name,
        kind: entry.kind,
        rootId: typeof entry.rootId === "number" && Number.isFinite(entry.rootId) ? entry.rootId : null,
        options: readStoredOptions(entry.options, currentYear),
      },
    ];
  });
}
