// The colour marks every list of people shows beside a name, reloaded with the tree's revision.
import { useMemo } from "react";
import { useCommandQuery } from "../backend/bridge";
import type { PersonColors, PersonMarks } from "../backend/records";
import { markViews, type PersonMarkView } from "../format/filterColors";

export function useColorMarks(revision: number, enabled: boolean): ReadonlyMap<number, PersonMarkView> {
  const marks = useCommandQuery<PersonMarks[]>("color_marks", {}, revision, enabled);
  const filterColors = useCommandQuery<PersonColors[]>("smart_filter_colors", {}, revision, enabled);
  return useMemo(() => markViews(marks.data ?? [], filterColors.data ?? []), [marks.data, filterColors.data]);
}
