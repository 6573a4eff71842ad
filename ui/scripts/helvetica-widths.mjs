#!/usr/bin/env node
// Builds generated/helvetica-widths.js, the advance widths (per 1000 units of the font size) of
// the printable ASCII characters that the chart designer measures its texts by, read by glyph
// name from the Helvetica metrics that pdfmake's PDFKit ships. By name, not by code: the metrics
// file codes "'" and "`" as the curly quotes, whose widths differ.
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const source = path.join(uiDir, "node_modules/pdfkit/js/data/Helvetica.afm");
const output = path.join(uiDir, "generated/helvetica-widths.js");
const script = fileURLToPath(import.meta.url);

const PUNCTUATION = {
  " ": "space", "!": "exclam", '"': "quotedbl", "#": "numbersign", $: "dollar", "%": "percent", "&": "ampersand",
  "'": "quotesingle", "(": "parenleft", ")": "parenright", "*": "asterisk", "+": "plus", ",": "comma", "-": "hyphen",
  ".": "period", "/": "slash", ":": "colon", ";": "semicolon", "<": "less", "=": "equal", ">": "greater",
  "?": "question", "@": "at", "[": "bracketleft", "\\": "backslash", "]": "bracketright", "^": "asciicircum",
  _: "underscore", "`": "grave", "{": "braceleft", "|": "bar", "}": "braceright", "~": "asciitilde",
};
const DIGITS = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"];

function glyphName(character) {
  if (/[0-9]/.test(character)) return DIGITS[Number(character)];
  if (/[A-Za-z]/.test(character)) return character;
  return PUNCTUATION[character];
}

const newer = (file, than) => existsSync(file) && statSync(file).mtimeMs >= statSync(than).mtimeMs;
if (!existsSync(source)) {
  console.error(`helvetica-widths: ${source} is missing (run npm ci)`);
  process.exit(1);
}
if (!(newer(output, source) && newer(output, script))) {
  const widths = new Map();
  for (const match of readFileSync(source, "latin1").matchAll(/^C\s+-?\d+\s*;\s*WX\s+(\d+)\s*;\s*N\s+(\S+)\s*;/gm)) widths.set(match[2], Number(match[1]));
  const table = [];
  for (let code = 32; code <= 126; code += 1) {
    const name = glyphName(String.fromCharCode(code));
    const width = widths.get(name);
    if (width === undefined) {
      console.error(`helvetica-widths: no glyph ${name} in ${source}`);
      process.exit(1);
    }
    table.push(width);
  }
  mkdirSync(path.dirname(output), { recursive: true });
  writeFileSync(output, `// Made by scripts/helvetica-widths.mjs: widths of the codes 32 to 126.\nexport default ${JSON.stringify(table)};\n`);
}
