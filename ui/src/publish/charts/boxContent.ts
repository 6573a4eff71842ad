// The texts of a person's box and the box's size: the name in bold (at most two lines), then
// the years or the labelled "b:", "m:" and "d:" lines, wrapped to the box's text width.
import type { ChartKey } from "./chartKinds";
import type { ChartBox, BoxText } from "./chartModel";
import type { BoxType, ChartOptions } from "./chartOptions";
import { innerMargin, type ChartFonts } from "./chartStyle";
import { LINE_HEIGHT, textWidth, wrapText } from "../../format/textMeasure";
import type { ChartPerson, LifeEvent, PeopleIndex } from "./peopleIndex";

export interface BoxRequest {
  person: ChartPerson | null;
  // The couple the box stands for, whose marriage it shows.
  coupleId?: number;
  // Goes before the name: a duplicate's number in brackets.
  prefix?: string;
  primary?: boolean;
}

export interface Measurer {
  box(request: BoxRequest): ChartBox;
  emptyBox(): ChartBox;
}

function boxType(person: ChartPerson | null): BoxType {
  if (!person) return "empty";
  return person.sex === "M" ? "male" : person.sex === "F" ? "female" : "unknown";
}

function placeText(place: string, short: boolean): string {
  return short ? (place.split(",")[0] ?? "").trim() : place;
}

export function makeMeasurer(index: PeopleIndex, options: ChartOptions, fonts: ChartFonts, kind: ChartKey): Measurer {
  const margin = innerMargin(options.fontSize);
  const nameSize = fonts.name.size;
  const maxText = (kind === "relationship" ? 25 : 15) * nameSize;
  const minWidth = 8 * nameSize;
  const labelColumn = 1.4 * fonts.detail.size;
  const pictureWidth = options.pictures ? options.pictureWidth * 72 : 0;

  const labelled = (label: string, event: LifeEvent | undefined | null): { label: string; text: string; place: string } | null => {
    if (!event) return null;
    const place = options.content === "full" && event.place ? placeText(event.place, options.shortPlaceNames) : "";
    if (!event.date && !place) return null;
    return { label, text: event.date, place };
  };

  const build = (request: BoxRequest): ChartBox => {
    const { person } = request;
    const shown = person && !person.masked;
    const name = `${request.prefix ? `${request.prefix} ` : ""}${person ? person.name : "Name:"}`;
    const names = wrapText(name, maxText, fonts.name, 2);
    const lines: { text: string; element: "name" | "detail" | "place" | "label"; label?: string }[] = names.map((text) => ({ text, element: "name" }));
    if (person && shown && options.content === "years" && person.years) {
      for (const text of wrapText(person.years, maxText, fonts.detail)) lines.push({ text, element: "detail" });
    }
    if (person && shown && (options.content === "dates" || options.content === "full")) {
      const marriage = options.includeMarriage && request.coupleId !== undefined ? index.marriages.get(request.coupleId) : undefined;
      const rows = [labelled("b:", person.birth), labelled("m:", marriage), labelled("d:", person.death)].filter((row) => row !== null);
      for (const row of rows) {
        const texts = wrapText(row.place ? `${row.text}${row.text ? " in " : "in "}${row.place}` : row.text, maxText - labelColumn, fonts.detail);
        texts.forEach((text, at) => lines.push({ text, element: "detail", ...(at === 0 ? { label: row.label } : {}) }));
      }
    }
    const textLeft = margin + (pictureWidth > 0 && person ? pictureWidth + margin : 0);
    const widest = Math.max(...lines.map((line) => textWidth(line.text, fonts[line.element]) + (line.element === "detail" && lines.some((other) => other.label) ? labelColumn : 0)));
    const width = Math.max(minWidth, textLeft + widest + margin);
    const texts: BoxText[] = [];
    let y = margin;
    for (const line of lines) {
      const size = fonts[line.element].size;
      y += size;
      const indent = line.element === "detail" && lines.some((other) => other.label) ? labelColumn : 0;
      if (line.label) texts.push({ text: line.label, element: "label", x: textLeft, y });
      texts.push({ text: line.text, element: line.element, x: textLeft + indent, y });
      y += (LINE_HEIGHT - 1) * size;
    }
    const pictureHeight = pictureWidth * 1.15;
    const height = Math.max(y + margin, person && pictureWidth > 0 ? pictureHeight + 2 * margin : 0);
    return {
      index: -1,
      personId: person?.id ?? null,
      type: boxType(person),
      primary: request.primary ?? false,
      duplicate: false,
      x: 0,
      y: 0,
      width,
      height,
      texts,
      ...(person && pictureWidth > 0 && !person.masked ? { picture: { x: margin, y: margin, width: pictureWidth, height: pictureHeight } } : {}),
    };
  };

  return { box: build, emptyBox: () => build({ person: null }) };
}
