// The find-and-replace request as the dialog builds it, and the keys of its result rows.

export type ReplaceField = "given" | "surname" | "place" | "description" | "note" | "source_title";

export const REPLACE_FIELDS: readonly [ReplaceField, string][] = [
  ["given", "Given names"],
  ["surname", "Surnames"],
  ["place", "Places"],
  ["description", "Fact descriptions"],
  ["note", "Notes"],
  ["source_title", "Source titles"],
];

// Source titles are left out at first: they are rarely what a name or place fix is after.
export const FIRST_FIELDS: readonly ReplaceField[] = ["given", "surname", "place", "description", "note"];

export interface ReplaceMatch {
  field: ReplaceField;
  field_label: string;
  id: number;
  record: string;
  person_id?: number | null;
  before: string;
  after: string;
}

export interface FindReplaceRequest {
  find: string;
  replace: string;
  match_case: boolean;
  whole_word: boolean;
  fields: ReplaceField[];
}

export const matchKey = (match: Pick<ReplaceMatch, "field" | "id">) => `${match.field}:${match.id}`;

// The chosen rows as the apply command takes them, in the preview's order.
export function chosenKeys(matches: readonly ReplaceMatch[], checked: ReadonlySet<string>) {
  return matches.filter((match) => checked.has(matchKey(match))).map(({ field, id }) => ({ field, id }));
}
