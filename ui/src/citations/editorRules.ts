// What the citation editor derives from its state: the values its template is rendered with,
// the fields still missing, the reminders before saving and the reason a save is refused.
import type { Guidance, MasterSource, Repository, SourceTemplate } from "./model";

export type Values = Record<string, string>;

const blank = (value: string | null | undefined) => (value ?? "").trim() === "";

export interface EffectiveInput {
  template: SourceTemplate | null;
  own: Values;
  shared: Values;
  source: MasterSource | null;
  repository: Repository | null;
  detail: string;
  text: string;
  webAddress: string;
}

export const perCitationField = (template: SourceTemplate | null, key: string) =>
  (template?.fields ?? []).some((field) => field.key === key && field.citation_specific);

// The citation's own values, then the source's stored values (a per-citation field the citation
// fills keeps its own), then the source's own fields, then the detail, text and address.
export function effectiveValues({ template, own, shared, source, repository, detail, text, webAddress }: EffectiveInput): Values {
  const values: Values = { ...own };
  for (const [key, value] of Object.entries(shared)) {
    if (blank(value)) continue;
    if (perCitationField(template, key) && !blank(own[key])) continue;
    values[key] = value;
  }
  const standard: [string, string | null | undefined][] = [
    ["title", source?.title],
    ["author", source?.author],
    ["publisher", source?.publisher_name],
    ["publisher_location", source?.publisher_location],
    ["published_date", source?.publish_date],
    ["repository", repository?.name],
    ["publisher_place", source?.publisher_location],
  ];
  for (const [key, value] of standard) if (!blank(value)) values[key] = value ?? "";
  values.page = detail;
  values.text = text;
  if (perCitationField(template, "url")) values.url = webAddress;
  return values;
}

// The labels of the required fields that neither a value nor a default fills.
export function missingFields(template: SourceTemplate | null, values: Values): string[] {
  return (template?.fields ?? []).filter((field) => field.required && blank(values[field.key]) && blank(field.default)).map((field) => field.label);
}

export interface ReminderInput {
  source: MasterSource | null;
  repository: Repository | null;
  detail: string;
  webAddress: string;
  guidance: Guidance | null;
}

export const ALL_PRESENT = "The basic details are present. Check names, dates, and record references against the source.";

export function reminders({ source, repository, detail, webAddress, guidance }: ReminderInput): string[] {
  if (!source) return ["Choose or add a source to begin."];
  const website = guidance?.website ?? "";
  const checks: [boolean, string][] = [
    [blank(source.author), "Add the author or creating agency if known."],
    [blank(source.publish_date), "Check the source date; include the record date in the specific record field if needed."],
    [blank(detail), "Identify the person or entry and its page, image, or record number."],
    [!repository && blank(website) && blank(webAddress), "Record the archive, library, website, or current holder."],
    [!blank(webAddress) && blank(guidance?.accessed), "Add the date you consulted this online source."],
    [!blank(webAddress) && blank(website), "Add the website name so the source remains recognizable if the URL changes."],
    [guidance?.consulted === "image" && blank(guidance.original), "Check the original record reference: jurisdiction, collection, volume, and page."],
  ];
  return checks.filter(([shown]) => shown).map(([, text]) => text);
}

export const NOT_LOADED = "Wait for the source and template to finish loading, or choose another source.";
export const GUIDED_INCOMPLETE = "Choose the version you consulted and identify the specific record or page.";

export interface SaveCheck {
  loaded: boolean;
  missing: string[];
  guidedTab: boolean;
  detail: string;
  consulted: string;
}

// Why "Save citation" may not run yet, or null.
export function saveProblem({ loaded, missing, guidedTab, detail, consulted }: SaveCheck): string | null {
  if (!loaded) return NOT_LOADED;
  if (missing.length > 0) return `Complete template fields: ${missing.join(", ")}.`;
  if (guidedTab && (blank(detail) || consulted === "")) return GUIDED_INCOMPLETE;
  return null;
}

// On a change of template only the values of the new template's shared fields are kept.
export function keepSharedValues(values: Values, template: SourceTemplate | null): Values {
  const shared = new Set((template?.fields ?? []).filter((field) => !field.citation_specific).map((field) => field.key));
  return Object.fromEntries(Object.entries(values).filter(([key]) => shared.has(key)));
}
