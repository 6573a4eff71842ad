// The reference note the citation views compose when no template formats it: the free-form
// wording from a citation, its source and the source's repository, and the clause that says how
// the user reached the evidence.
import type { CitationRow, Guidance, MasterSource, Repository } from "./model";

export interface ConsultedKind {
  kind: string;
  label: string;
  // How the note names it; empty for the original itself.
  words: string;
}

export const CONSULTED_KINDS: readonly ConsultedKind[] = [
  { kind: "original", label: "Original record or published work", words: "" },
  { kind: "image", label: "Digital image of a record", words: "digital image" },
  { kind: "index", label: "Database entry or index", words: "database entry or index" },
  { kind: "transcription", label: "Transcription or abstract", words: "transcription or abstract" },
];

// The citation's side of a note.
export interface NoteCitation {
  page: string;
  comment: string;
  includeComment: boolean;
  webAddress: string;
  includeWeb: boolean;
  guidance: Guidance | null;
}

const MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

const clean = (value: string | null | undefined) => (value ?? "").trim();
const joined = (parts: string[], separator: string) => parts.filter((part) => part !== "").join(separator);

// The text with a closing full stop, unless it already ends a sentence.
export function withFullStop(text: string): string {
  return text === "" || /[.!?]$/.test(text) ? text : `${text}.`;
}

// "1870-03-05" as "5 March 1870"; any other form as typed, trimmed.
export function accessDate(value: string): string {
  const text = value.trim();
  const parts = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  const month = parts ? Number(parts[2]) : 0;
  if (!parts || month < 1 || month > 12) return text;
  return `${Number(parts[3])} ${MONTHS[month - 1]} ${parts[1]}`;
}

// The note text with the clause about the consulted version, its website, link and access date
// and the original record it cites.
export function withGuidance(text: string, guidance: Guidance | null, webAddress: string, includeWeb: boolean): string {
  if (!guidance) return text;
  const link = includeWeb ? clean(webAddress) : "";
  const accessed = clean(guidance.accessed);
  const access = link !== "" && accessed !== "" ? `accessed ${accessDate(accessed)}` : "";
  const parenthesis =
    link !== "" && !text.includes(link)
      ? `(${joined([link, access], " : ")})`
      : access !== "" && !text.includes(access)
        ? `(${access})`
        : "";
  const words = CONSULTED_KINDS.find((kind) => kind.kind === guidance.consulted)?.words ?? "";
  const website = clean(guidance.website);
  const description = joined(
    [words !== "" && !text.toLowerCase().includes(words) ? words : "", website !== "" && !text.includes(website) ? website : "", parenthesis],
    ", ",
  );
  const original = clean(guidance.original);
  const citing = original === "" ? "" : `citing ${original}`;
  return withFullStop(joined([text.replace(/\.$/, ""), description, citing], "; "));
}

// The free-form note from the citation, its source and that source's repository.
export function composedNote(citation: NoteCitation, source: MasterSource | null, repository: Repository | null): string {
  const guided = citation.guidance !== null;
  const place = joined([clean(source?.publisher_location), clean(source?.publisher_name)], ": ");
  const publication = joined([place, clean(source?.publish_date)], ", ");
  const page = clean(citation.page);
  const holder = clean(repository?.name);
  const call = clean(source?.call_number);
  const parts = [
    clean(source?.author),
    clean(source?.title),
    publication === "" ? "" : `(${publication})`,
    ...(guided ? [page, holder] : [holder, page]),
    call === "" ? "" : `call no. ${call}`,
    citation.includeComment ? clean(citation.comment) : "",
    !guided && citation.includeWeb ? clean(citation.webAddress) : "",
  ];
  const text = withFullStop(joined(parts, ", "));
  return guided ? withGuidance(text, citation.guidance, citation.webAddress, citation.includeWeb) : text;
}

export function noteCitation(row: CitationRow): NoteCitation {
  return {
    page: row.page_number ?? "",
    comment: row.comment ?? "",
    includeComment: Boolean(row.include_comment),
    webAddress: row.web_address ?? "",
    includeWeb: Boolean(row.include_web),
    guidance: row.guidance ?? null,
  };
}

// What names a citation in a list: its page, comment or source title, the first not empty.
export function citationLabel(row: CitationRow): string {
  const text = [row.page_number, row.comment, row.master_source_title].map(clean).find((part) => part !== "");
  return text ?? `Source citation #${row.id}`;
}

// What a citation's tile shows: the first text that is not empty of its own wording, its
// footnote with the guidance clause, the composed note, and what names it.
export function tileText(row: CitationRow, sources: readonly MasterSource[], repositories: readonly Repository[]): string {
  const source = sources.find((item) => item.id === row.master_source_id) ?? null;
  const repository = repositories.find((item) => item.id === source?.repository_id) ?? null;
  const footnote = clean(row.footnote);
  const candidates = [
    clean(row.reference_note),
    footnote === "" ? "" : withGuidance(footnote, row.guidance ?? null, row.web_address ?? "", Boolean(row.include_web)),
    source ? composedNote(noteCitation(row), source, repository) : "",
  ];
  return candidates.find((text) => text !== "") ?? citationLabel(row);
}
