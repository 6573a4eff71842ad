// What the Migration workspace shows of a file on its way into a new tree: the replies of the
// back end it reads, the steps of the flow, the counts sentence and the saved report.
import { countPhrase } from "../format/counts";
import type { SourceFormat } from "../backend/bridge";

// The counts an import brings, or brought.
export interface ImportSummary {
  individuals: number;
  families: number;
  sources: number;
  media: number;
  notes: number;
  errors: string[];
}

export interface MigrationPreview {
  source_path: string;
  source_format: SourceFormat & { entry_count?: number; has_ftm?: boolean; has_gedcom?: boolean };
  file_size: number;
  sha256: string;
  readable: boolean;
  warnings: string[];
  recommendations: string[];
  records: ImportSummary | null;
}

export interface ArchiveEntry {
  name: string;
  method: number;
  crc32: number;
  compressed_size: number;
  uncompressed_size: number;
}

export interface ArchiveInfo {
  entry_count: number;
  entries: ArchiveEntry[];
  notes: string[];
}

export interface MigrationResult {
  tree: { path: string; name: string };
  report: {
    source_path: string;
    source_format: SourceFormat;
    source_sha256: string;
    import: ImportSummary | null;
    message: string;
  };
  validation: string;
}

export const MODERN_STEPS = ["Format", "File", "Preview", "Import"] as const;
export const CLASSIC_STEPS = ["Select source", "Review compatibility", "Choose destination", "Validate and open"] as const;

// The step the flow is at, as an index into either list of steps.
export function currentStep(sourcePath: string, preview: MigrationPreview | null, result: MigrationResult | null): number {
  if (result) return 3;
  if (preview) return 2;
  return sourcePath.trim() !== "" ? 1 : 0;
}

// The last part of a path, either kind of separator.
export function fileName(path: string): string {
  return path.split(/[\\/]/).pop() ?? path;
}

// The name a new tree is suggested under: the source's file name without its extension.
export function treeNameOf(path: string): string {
  const name = fileName(path);
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

const NOUNS: readonly [keyof Omit<ImportSummary, "errors">, string, string][] = [
  ["individuals", "person", "people"],
  ["families", "family", "families"],
  ["sources", "source", "sources"],
  ["media", "media item", "media items"],
  ["notes", "note", "notes"],
];

// "a, b and c"
export function joinedList(parts: readonly string[]): string {
  if (parts.length < 2) return parts.join("");
  return `${parts.slice(0, -1).join(", ")} and ${parts.at(-1)}`;
}

// The modern layout's line about the file: what it holds, or what the import brought.
export function recordsSentence(preview: MigrationPreview, imported: ImportSummary | null | undefined): string {
  const head = `${fileName(preview.source_path)}:`;
  if (!preview.readable) return `${head} Records unavailable.`;
  const counts = imported ?? preview.records;
  if (!counts) return `${head} Readable; no record counts are available for this file.`;
  const list = joinedList(NOUNS.map(([key, one, many]) => countPhrase(counts[key], one, many)));
  return `${head} ${imported ? "Imported" : "The file holds"} ${list}.`;
}

export const COUNT_KEYS = NOUNS.map(([key]) => key);

// "Method / CRC" of an archive entry.
export function methodAndCrc(entry: ArchiveEntry): string {
  return `${entry.method} / ${entry.crc32.toString(16).padStart(8, "0")}`;
}

export const REPORT_NAME = "migration-report.json";

export function reportText(result: MigrationResult): string {
  return JSON.stringify(result, null, 2);
}
