// The citation records as the back end's replies carry them, shared by the citation views and
// the source dialogs.
export type { LinkTarget } from "../backend/records";

// What the user consulted to reach a citation's evidence; each text empty when not given.
export interface Guidance {
  consulted: string;
  website: string;
  accessed: string;
  original: string;
}

export const EMPTY_GUIDANCE: Guidance = { consulted: "", website: "", accessed: "", original: "" };

export interface CitationRow {
  id: number;
  master_source_id: number;
  master_source_title?: string | null;
  page_number?: string | null;
  comment?: string | null;
  footnote?: string | null;
  abbreviated?: string | null;
  include_comment?: boolean;
  guidance?: Guidance | null;
  template_id?: string | null;
  field_values?: Record<string, string>;
  web_address?: string | null;
  include_web?: boolean;
  reference_note?: string | null;
  link_count?: number;
  certainty?: number | null;
  media_count?: number;
}

export interface MasterSource {
  id: number;
  title: string;
  author?: string | null;
  publisher_name?: string | null;
  publisher_location?: string | null;
  publish_date?: string | null;
  repository_id?: number | null;
  call_number?: string | null;
  comments?: string | null;
}

export interface Repository {
  id: number;
  name: string;
  contact?: string | null;
  address?: string | null;
  phone?: string | null;
  email?: string | null;
}

// "Archive, 1 Lane, 555, a@b": the repository's contact parts that are given.
export const repositoryLine = (repository: Repository) =>
  [repository.name, repository.address, repository.phone, repository.email].filter((part) => (part ?? "").trim() !== "").join(", ");

export type FieldType = "text" | "date" | "url" | "page" | "volume" | "number" | "place";
export const FIELD_TYPES: readonly FieldType[] = ["text", "date", "url", "page", "volume", "number", "place"];

export interface TemplateField {
  key: string;
  label: string;
  field_type: FieldType;
  required?: boolean;
  citation_specific?: boolean;
  default?: string | null;
  hint?: string | null;
}

export interface SourceTemplate {
  id: string;
  name: string;
  category: string;
  fields: TemplateField[];
  bibliography_format: string;
  full_format?: string | null;
  short_format?: string | null;
}

// What the back end keeps of a source's template: its link, shared values and open questions.
export interface SourceTemplateState {
  template_id?: string | null;
  field_values?: Record<string, string>;
  conflicts?: string[];
  legacy?: string[];
}

export interface FormattedCitation {
  bibliography: string;
  full: string;
  short: string;
}

export interface RecordNote {
  id: number;
  text: string;
  private?: boolean;
}

// The certainty of a citation link, 0 to 3, by its label.
export const RATINGS = ["Not rated", "Questionable", "Secondary evidence", "Direct and primary evidence"] as const;

export const ratingLabel = (certainty: number | null | undefined) => RATINGS[clampRating(certainty)];

export function clampRating(certainty: number | null | undefined): number {
  const value = Math.trunc(certainty ?? 0);
  return Math.min(3, Math.max(0, Number.isFinite(value) ? value : 0));
}

// Stars lit: none when not rated, else one more than the certainty.
export const litStars = (certainty: number | null | undefined) => {
  const value = clampRating(certainty);
  return value === 0 ? 0 : value + 1;
};
