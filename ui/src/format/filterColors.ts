// The eight colours of saved filters and colour coding, and how a person's colour marks read.
import type { FilterColor, PersonColors, PersonMarks } from "../backend/records";

export interface ColorChoice {
  key: FilterColor;
  label: string;
  swatch: string;
}

export const FILTER_COLORS: readonly ColorChoice[] = [
  { key: "red", label: "Red", swatch: "#e73433" },
  { key: "orange", label: "Orange", swatch: "#ff9828" },
  { key: "yellow", label: "Yellow", swatch: "#f9dc35" },
  { key: "green", label: "Green", swatch: "#39be3d" },
  { key: "lightBlue", label: "Light Blue", swatch: "#58b7e5" },
  { key: "blue", label: "Blue", swatch: "#427bc6" },
  { key: "purple", label: "Purple", swatch: "#a043da" },
  { key: "pink", label: "Pink", swatch: "#ff4bb6" },
];

const BY_KEY = new Map(FILTER_COLORS.map((choice) => [choice.key, choice]));

export const colorSwatch = (key: FilterColor): string => BY_KEY.get(key)?.swatch ?? "transparent";

export const colorLabel = (key: FilterColor): string => BY_KEY.get(key)?.label ?? key;

// The colour coding menu and the marks' hover texts call purple by another name.
export const codingLabel = (key: FilterColor): string => (key === "purple" ? "Violet" : colorLabel(key));

// One line per colour: its name, then each reason with the number of people its code colours.
export function marksText(marks: PersonMarks["marks"]): string {
  return marks
    .map(({ color, reasons }) => {
      const why = reasons.map((reason) => `${reason.before}${reason.name}${reason.after} (${reason.persons}${reason.persons === 1 ? " Person" : " Persons"})`);
      return `${codingLabel(color)}: ${why.join("; ")}`;
    })
    .join("\n");
}

export interface PersonMarkView {
  colors: FilterColor[];
  text: string;
}

// A person's marks as a list shows them: the colour-coding colours, then those of the coloured
// saved filters holding the person, each colour once; the hover text tells the coding's reasons.
export function markViews(marks: readonly PersonMarks[], filterColors: readonly PersonColors[]): Map<number, PersonMarkView> {
  const views = new Map<number, PersonMarkView>();
  for (const person of marks) views.set(person.id, { colors: person.marks.map((mark) => mark.color), text: marksText(person.marks) });
  for (const person of filterColors) {
    const view = views.get(person.id) ?? { colors: [], text: "" };
    for (const color of person.colors) if (!view.colors.includes(color)) view.colors.push(color);
    views.set(person.id, view);
  }
  return views;
}
