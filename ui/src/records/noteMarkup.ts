// Note markup: reading it into blocks for the preview, and the editor's formatting commands,
// which work on the text and its selection.

export type Inline = string | { style: "bold" | "italic" | "underline"; children: Inline[] };
export type Block = { kind: "paragraph"; content: Inline[] } | { kind: "bullets" | "numbers"; start: number; items: Inline[][] };

const BULLET = /^- (.*)$/;
const NUMBERED = /^(\d+)\. (.*)$/;
const ESCAPABLE = "\\*_";

// The index of the closing `marker` after `from`, skipping escaped characters; -1 when none.
function closing(text: string, marker: string, from: number): number {
  for (let at = from; at < text.length; at += 1) {
    if (text[at] === "\\" && ESCAPABLE.includes(text[at + 1] ?? "")) {
      at += 1;
      continue;
    }
    if (text.startsWith(marker, at) && at > from) {
      // A single asterisk does not close at the first of a pair.
      if (marker === "*" && text[at + 1] === "*") {
        const pair = closing(text, "**", at);
        if (pair >= 0) {
          at = pair + 1;
          continue;
        }
      }
      return at;
    }
  }
  return -1;
}

const MARKERS: readonly [string, "bold" | "italic" | "underline"][] = [
  ["**", "bold"],
  ["__", "underline"],
  ["*", "italic"],
];

// The characters that may begin a mark or an escape; the text between them is taken whole.
const SPECIAL = /[\\*_]/g;

export function parseInline(text: string): Inline[] {
  const out: Inline[] = [];
  let plain = "";
  let at = 0;
  const flush = () => {
    if (plain !== "") out.push(plain);
    plain = "";
  };
  while (at < text.length) {
    SPECIAL.lastIndex = at;
    const next = SPECIAL.exec(text);
    if (!next) {
      plain += text.slice(at);
      break;
    }
    plain += text.slice(at, next.index);
    at = next.index;
    const char = text[at];
    if (char === "\\" && ESCAPABLE.includes(text[at + 1] ?? "")) {
      plain += text[at + 1];
      at += 2;
      continue;
    }
    const found = MARKERS.find(([marker]) => text.startsWith(marker, at));
    if (found) {
      const [marker, style] = found;
      const end = closing(text, marker, at + marker.length);
      if (end >= 0) {
        flush();
        out.push({ style, children: parseInline(text.slice(at + marker.length, end)) });
        at = end + marker.length;
        continue;
      }
    }
    plain += char;
    at += 1;
  }
  flush();
  return out;
}

export function parseMarkup(text: string): Block[] {
  const blocks: Block[] = [];
  for (const line of text.split("\n")) {
    const bullet = BULLET.exec(line);
    const numbered = bullet ? null : NUMBERED.exec(line);
    const last = blocks.at(-1);
    if (bullet || numbered) {
      const kind = bullet ? "bullets" : "numbers";
      const content = parseInline(bullet ? bullet[1] : numbered![2]);
      if (last && last.kind === kind) last.items.push(content);
      else blocks.push({ kind, start: numbered ? Number(numbered[1]) : 1, items: [content] });
    } else if (line.trim() !== "") {
      blocks.push({ kind: "paragraph", content: parseInline(line) });
    }
  }
  return blocks;
}

export function parsePlain(text: string): Block[] {
  return text
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "")
    .map((line) => ({ kind: "paragraph", content: [line] }));
}

export interface Edit {
  text: string;
  start: number;
  end: number;
}

// Plain text as markup that reads the same: its backslashes before a mark, its asterisks and
// its doubled underscores get a backslash, and the selection moves with the text.
export function escapePlain({ text, start, end }: Edit): Edit {
  let out = "";
  let newStart = start;
  let newEnd = end;
  for (let at = 0; at < text.length; at += 1) {
    const char = text[at];
    const escaped =
      (char === "\\" && ESCAPABLE.includes(text[at + 1] ?? "")) || char === "*" || (char === "_" && (text[at - 1] === "_" || text[at + 1] === "_"));
    if (escaped) {
      out += "\\";
      if (at < start) newStart += 1;
      if (at < end) newEnd += 1;
    }
    out += char;
  }
  return { text: out, start: newStart, end: newEnd };
}

interface LineSpan {
  from: number;
  to: number;
}

// The lines the selection touches, as spans of the text.
function selectedLines(text: string, start: number, end: number): LineSpan[] {
  const spans: LineSpan[] = [];
  let from = 0;
  for (const line of text.split("\n")) {
    const to = from + line.length;
    if (to >= start && from <= end) spans.push({ from, to });
    from = to + 1;
  }
  return spans;
}

export type Wrap = "bold" | "italic" | "underline";
const WRAP_MARKS: Readonly<Record<Wrap, string>> = { bold: "**", italic: "*", underline: "__" };

function hasMark(stretch: string, mark: string): boolean {
  if (stretch.length < mark.length * 2 || !stretch.startsWith(mark) || !stretch.endsWith(mark)) return false;
  // "**bold**" is not in italics.
  return mark !== "*" || !stretch.startsWith("**") || stretch.startsWith("***");
}

export function wrapSelection({ text, start, end }: Edit, style: Wrap): Edit {
  const mark = WRAP_MARKS[style];
  const stretches = selectedLines(text, start, end)
    .map(({ from, to }) => {
      const part = text.slice(Math.max(from, start), Math.min(to, end));
      const lead = part.length - part.trimStart().length;
      const body = part.trim();
      const at = Math.max(from, start) + lead;
      return { at, body };
    })
    .filter((stretch) => stretch.body !== "");
  if (stretches.length === 0) {
    return { text: text.slice(0, end) + mark + mark + text.slice(end), start: end + mark.length, end: end + mark.length };
  }
  const remove = stretches.every((stretch) => hasMark(stretch.body, mark));
  let out = text;
  let shift = 0;
  for (const { at, body } of stretches) {
    const replaced = remove ? body.slice(mark.length, body.length - mark.length) : mark + body + mark;
    out = out.slice(0, at + shift) + replaced + out.slice(at + shift + body.length);
    shift += replaced.length - body.length;
  }
  return { text: out, start, end: end + shift };
}

export type ListKind = "bullets" | "numbers";
const ANY_MARKER = /^(- |\d+\. )/;

export function listSelection({ text, start, end }: Edit, kind: ListKind): Edit {
  const spans = selectedLines(text, start, end);
  const first = spans[0].from;
  const last = spans.at(-1)!.to;
  const lines = text.slice(first, last).split("\n");
  const own = kind === "bullets" ? BULLET : NUMBERED;
  const filled = lines.filter((line) => line.trim() !== "");
  const remove = filled.length > 0 && filled.every((line) => own.test(line));
  let number = 0;
  const changed = lines.map((line) => {
    if (line.trim() === "") return line;
    const bare = line.replace(ANY_MARKER, "");
    if (remove) return bare;
    number += 1;
    return `${kind === "bullets" ? "-" : `${number}.`} ${bare}`;
  });
  const block = changed.join("\n");
  return { text: text.slice(0, first) + block + text.slice(last), start: first, end: first + block.length };
}
