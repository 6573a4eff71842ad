// The colour marks every view of people shows beside a name, reloaded with the tree's revision,
// and their dots whose hover text tells why.
import { useContext, useMemo } from "react";
import { useCommandQuery } from "../backend/bridge";
import type { PersonColors, PersonMarks } from "../backend/records";
import { colorSwatch, markViews, type PersonMarkView } from "../format/filterColors";
import { FilterViewsContext } from "./indexFilter";

export type ColorMarks = ReadonlyMap<number, PersonMarkView>;

// Marks come with the filter views the window hands in: without them nothing colours a person.
export function useColorMarks(revision: number): ColorMarks {
  const enabled = useContext(FilterViewsContext) !== null;
  const marks = useCommandQuery<PersonMarks[]>("color_marks", {}, revision, enabled);
  const filterColors = useCommandQuery<PersonColors[]>("smart_filter_colors", {}, revision, enabled);
  return useMemo(() => markViews(marks.data ?? [], filterColors.data ?? []), [marks.data, filterColors.data]);
}

// A hover text that names the person first, then the reasons of their marks.
export const withMarks = (text: string, mark: PersonMarkView | undefined): string => (mark?.text ? `${text}\n${mark.text}` : text);

export function ColorDots({ mark }: { mark: PersonMarkView | undefined }) {
  if (!mark || mark.colors.length === 0) return null;
  return (
    <span className="people-row-marks" title={mark.text || undefined} aria-label={mark.text || undefined}>
      {mark.colors.map((color) => (
        <span key={color} className="people-row-mark" data-color={color} style={{ background: colorSwatch(color) }} />
      ))}
    </span>
  );
}
