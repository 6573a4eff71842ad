// A report model as CSV text. A field from the tree that a spreadsheet would read as a formula
// (it begins with "=", "+", "-", "@", a tab or a carriage return) gets a leading apostrophe;
// fields wholly of the report's making keep their form.
import type { Block, ReportModel } from "./reportModel";

const FORMULA_START = /^[=+\-@\t\r]/;

export function csvField(text: string, fromTree = true): string {
  const guarded = fromTree && FORMULA_START.test(text) ? `'${text}` : text;
  return /[",\r\n]/.test(guarded) ? `"${guarded.replace(/"/g, '""')}"` : guarded;
}

// A cell's lines as one field.
const oneLine = (text: string) => text.split(/\r\n|\r|\n/).join("; ");

type Field = [text: string, fromTree: boolean];

const line = (fields: Field[]) => fields.map(([text, fromTree]) => csvField(text, fromTree)).join(",");

function blockLines(block: Block): string[] {
  if (block.type === "table") {
    const lines = block.heading ? [line([[block.heading, false]])] : [];
    lines.push(line(block.columns.map((column) => [column.label.replace(/:$/, ""), false])));
    for (const row of block.rows) {
      lines.push(line(row.cells.map((cell, index) => [oneLine(cell), !block.columns[index]?.made])));
      for (const detail of row.details ?? []) lines.push(line([["", false], [oneLine(`${detail.label} ${detail.text}`), true]]));
    }
    return lines;
  }
  if (block.type === "outline") return block.lines.map((entry) => line([[entry.prefix, false], [oneLine(entry.text), true]]));
  return block.groups.flatMap((group) => [
    line([[group.heading, true]]),
    ...group.lines.map((entry) =>
      line([["", false], [entry.label ?? "", true], [entry.quality !== undefined ? "★".repeat(entry.quality) : oneLine(entry.text ?? ""), true]]),
    ),
  ]);
}

export function reportCsv(model: ReportModel): string {
  return model.blocks.flatMap((block) => [...blockLines(block), ""]).join("\n");
}
