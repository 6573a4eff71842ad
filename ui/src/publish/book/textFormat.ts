// The composer's text format (title, text and placeholder pages, story sections, captions): one
// paragraph a line; "#", "##" or "###" and a space make a heading, "-" or "*" and a space a
// bullet; ***bold italic***, **bold** and *italic* within a line.
type Node = Record<string, unknown>;

export interface Run {
  text: string;
  bold: boolean;
  italics: boolean;
}

export type Paragraph = { kind: "heading"; level: 1 | 2 | 3; runs: Run[] } | { kind: "bullet"; runs: Run[] } | { kind: "line"; runs: Run[] };

const EMPHASIS = /\*\*\*(.+?)\*\*\*|\*\*(.+?)\*\*|\*(.+?)\*/g;
const HEADING_SIZES = { 1: 1.4, 2: 1.2, 3: 1.1 } as const;
export const BULLET = "• ";

export function inlineRuns(line: string): Run[] {
  const runs: Run[] = [];
  let at = 0;
  for (const match of line.matchAll(EMPHASIS)) {
    if (match.index > at) runs.push({ text: line.slice(at, match.index), bold: false, italics: false });
    const [, both, bold, italics] = match;
    runs.push({ text: both ?? bold ?? italics!, bold: both !== undefined || bold !== undefined, italics: both !== undefined || italics !== undefined });
    at = match.index + match[0].length;
  }
  if (at < line.length || runs.length === 0) runs.push({ text: line.slice(at), bold: false, italics: false });
  return runs;
}

export function parseText(text: string): Paragraph[] {
  return text.split(/\r?\n/).map((line) => {
    const heading = /^(#{1,3})\s+(.*)$/.exec(line);
    if (heading) return { kind: "heading", level: heading[1]!.length as 1 | 2 | 3, runs: inlineRuns(heading[2]!) };
    const bullet = /^[-*]\s+(.*)$/.exec(line);
    if (bullet) return { kind: "bullet", runs: inlineRuns(bullet[1]!) };
    return { kind: "line", runs: inlineRuns(line) };
  });
}

const runNode = (run: Run): Node => ({ text: run.text, ...(run.bold ? { bold: true } : {}), ...(run.italics ? { italics: true } : {}) });

// The paragraphs as pdfmake nodes at the document's font size; an empty line keeps its height.
export function textNodes(text: string, fontSize: number, alignment?: "center"): Node[] {
  return parseText(text).map((paragraph) => {
    const runs = paragraph.runs.map(runNode);
    const aligned = alignment ? { alignment } : {};
    if (paragraph.kind === "heading") return { text: runs, bold: true, fontSize: fontSize * HEADING_SIZES[paragraph.level], margin: [0, 6, 0, 2], ...aligned };
    if (paragraph.kind === "bullet") return { text: [BULLET, ...runs], margin: [8, 0, 0, 0], ...aligned };
    return { text: runs.length === 1 && runs[0]!.text === "" ? " " : runs, ...aligned };
  });
}
