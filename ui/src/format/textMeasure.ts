// How wide a chart's texts are and how they wrap: Helvetica's advance widths for printable
// ASCII, 556 for the en dash and 600 for any other character, bold 8 % wider and the serif
// font 6 % wider. The chart is composed before any font is loaded, so widths are estimates.
import HELVETICA from "../../generated/helvetica-widths.js";

export const LINE_HEIGHT = 1.18;
const EN_DASH_WIDTH = 556;
const OTHER_WIDTH = 600;

export interface TextStyle {
  size: number;
  bold?: boolean;
  serif?: boolean;
}

export function textWidth(text: string, style: TextStyle): number {
  let units = 0;
  for (const character of text) {
    const code = character.codePointAt(0)!;
    units += code >= 32 && code <= 126 ? HELVETICA[code - 32] : character === "–" ? EN_DASH_WIDTH : OTHER_WIDTH;
  }
  return (units / 1000) * style.size * (style.bold ? 1.08 : 1) * (style.serif ? 1.06 : 1);
}

// The longest start of `word` that fits `width`, at least one character.
function splitWord(word: string, width: number, style: TextStyle): [string, string] {
  const characters = [...word];
  let end = 1;
  while (end < characters.length && textWidth(characters.slice(0, end + 1).join(""), style) <= width) end += 1;
  return [characters.slice(0, end).join(""), characters.slice(end).join("")];
}

// Lines of at most `width`, broken between words (a word too long for a line is cut), at most
// `maxLines` of them: the last line that is cut short ends with an ellipsis.
export function wrapText(text: string, width: number, style: TextStyle, maxLines = Infinity): string[] {
  const words = text.trim().split(/\s+/).filter(Boolean);
  const lines: string[] = [];
  let line = "";
  while (words.length > 0) {
    const word = words.shift()!;
    const tried = line === "" ? word : `${line} ${word}`;
    if (textWidth(tried, style) <= width) {
      line = tried;
      continue;
    }
    if (line !== "") {
      lines.push(line);
      line = "";
      words.unshift(word);
    } else {
      const [head, rest] = splitWord(word, width, style);
      lines.push(head);
      if (rest) words.unshift(rest);
    }
    if (lines.length === maxLines) break;
  }
  if (lines.length < maxLines && line !== "") lines.push(line);
  else if (line !== "" || words.length > 0) lines[lines.length - 1] = ellipsis(lines[lines.length - 1], width, style);
  return lines.length > 0 ? lines : [""];
}

function ellipsis(line: string, width: number, style: TextStyle): string {
  const characters = [...line];
  while (characters.length > 1 && textWidth(`${characters.join("")}…`, style) > width) characters.pop();
  return `${characters.join("")}…`;
}

// The chart's own extent counts a text as its characters × size × 0.55.
export function roughWidth(text: string, size: number): number {
  return [...text].length * size * 0.55;
}
