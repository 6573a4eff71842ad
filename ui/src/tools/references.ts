// The reference number schemes as the References dialog edits them, and its sentences.

export type RefFormat = "number" | "prefix" | "suffix";

export interface RefScheme {
  enabled: boolean;
  format: RefFormat;
  affix: string;
}

export interface ReferenceOptions {
  individual: RefScheme;
  relationship: RefScheme;
}

export type RefKind = keyof ReferenceOptions;

export const KIND_NOUNS: Readonly<Record<RefKind, { noun: string; ids: string }>> = {
  individual: { noun: "person", ids: "Person IDs" },
  relationship: { noun: "relationship", ids: "Relationship IDs" },
};

const numbered = (scheme: RefScheme, number: number) => (scheme.format === "prefix" ? `${scheme.affix}${number}` : scheme.format === "suffix" ? `${number}${scheme.affix}` : String(number));

export function referenceExample(scheme: RefScheme, kind: RefKind): string {
  if (!scheme.enabled) return `No automatic ${KIND_NOUNS[kind].noun} numbers`;
  return `Example: ${numbered(scheme, 1)}, ${numbered(scheme, 2)}, …`;
}

// The question to ask before numbering that was on is turned off, or null when none is.
export function turnOffQuestion(stored: ReferenceOptions, edited: ReferenceOptions): string | null {
  const kinds = (Object.keys(KIND_NOUNS) as RefKind[]).filter((kind) => stored[kind].enabled && !edited[kind].enabled);
  if (kinds.length === 0) return null;
  const ids = kinds.map((kind) => KIND_NOUNS[kind].ids).join(" and ");
  return `Turning off automatic numbering removes the automatic ${ids} from every record. Manual IDs are kept. Continue?`;
}
