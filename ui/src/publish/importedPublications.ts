// Publications kept from an imported Family Tree Maker tree: which report or chart each one
// is, recognised from the words of its type and name, and what a local definition keeps of it.
import { formatCount } from "../format/counts";

export interface ImportedPublication {
  ordinal: number;
  category?: string | null;
  type?: string | null;
  name?: string | null;
  xml_length: number;
  other_columns: string[];
}

export type Recognition =
  | { kind: "report"; key: string; phrase: string }
  | { kind: "chart"; key: string; phrase: string }
  | { kind: "none"; reason: string };

export const BOOK_REASON = "FTM books are not mapped: their items live in the XML. Compose the book again in Books.";
export const UNKNOWN_REASON = "The type is not one Kivora recognises.";

const CHART_PHRASES: [string, string][] = [
  ["horizontal hourglass", "hourglassHorizontal"],
  ["hourglass", "hourglass"],
  ["bow tie", "bowtie"],
  ["bowtie", "bowtie"],
  ["relationship chart", "relationship"],
  ["family tree chart", "familyTree"],
  ["extended family", "extendedFamily"],
  ["vertical pedigree", "verticalPedigree"],
];

const REPORT_PHRASES: [string, string][] = [
  ["outline descendant", "outline"],
  ["outline ancestor", "outlineAncestor"],
  ["ahnentafel", "ahnentafel"],
  ["descendant", "descendants"],
  ["family group", "family"],
  ["individual report", "person"],
  ["kinship", "kinship"],
  ["marriage", "marriage"],
  ["parentage", "parentage"],
  ["surname", "surname"],
  ["data error", "dataErrors"],
  ["undocumented", "undocumented"],
  ["documented", "documented"],
  ["place usage", "placeUsage"],
  ["task", "tasks"],
  ["index of individuals", "index"],
  ["list of individuals", "individuals"],
  ["birthday", "individuals"],
  ["anniversary", "individuals"],
  ["contact list", "individuals"],
  ["custom report", "custom"],
  ["notes report", "notes"],
  ["timeline", "timeline"],
  ["family view", "familyView"],
  ["media item", "mediaItem"],
  ["media usage", "mediaUsage"],
  ["photo album", "photoAlbum"],
  ["source usage", "sourceUsage"],
  ["bibliography", "bibliography"],
  ["calendar", "calendar"],
  ["lds ordinance summary", "ldsSummary"],
  ["lds", "ldsOrdinances"],
  ["duplicate", "duplicates"],
  ["detailed change", "changes"],
];

// Camel case split, anything but letters a space, lower case.
export function publicationWords(text: string): string {
  return ` ${text
    .replace(/([a-z])([A-Z])/g, "$1 $2")
    .replace(/([A-Z]+)([A-Z][a-z])/g, "$1 $2")
    .replace(/[^A-Za-z]+/g, " ")
    .toLowerCase()
    .trim()} `;
}

// A phrase matches at the start of a word.
const matches = (words: string, phrase: string) => words.includes(` ${phrase}`);

export function recognise(publication: Pick<ImportedPublication, "type" | "name">): Recognition {
  const words = publicationWords(`${publication.type ?? ""} ${publication.name ?? ""}`);
  if (matches(words, "book")) return { kind: "none", reason: BOOK_REASON };
  const chart = CHART_PHRASES.find(([phrase]) => matches(words, phrase));
  if (chart) return { kind: "chart", key: chart[1], phrase: chart[0] };
  const report = REPORT_PHRASES.find(([phrase]) => matches(words, phrase));
  if (report) return { kind: "report", key: report[1], phrase: report[0] };
  return { kind: "none", reason: UNKNOWN_REASON };
}

// What a local definition takes of the publication, and what it leaves.
export function mappingLines(publication: ImportedPublication, label: string | null): { mapped: string[]; unmapped: string[] } {
  const name = (publication.name ?? "").trim();
  const type = (publication.type ?? "").trim();
  const mapped: string[] = [];
  if (name) mapped.push("Name");
  if (label) mapped.push(`Kind: ${label} (recognised from the ${type ? "Type" : "Name"} text)`);
  const unmapped = [`Layout and options XML (${formatCount(publication.xml_length)} characters, not interpreted)`, "Primary person (choose it after opening the saved definition)"];
  if ((publication.category ?? "").trim()) unmapped.push(`Category "${publication.category}" (meaning not established)`);
  if (type && !label) unmapped.push(`Type "${type}"`);
  unmapped.push(...publication.other_columns.map((column) => `${column} column`));
  return { mapped, unmapped };
}
