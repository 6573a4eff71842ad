// The search reply and its rows in the order the dialog lists them, numbered for the keys.
import type { PersonSummary } from "../backend/records";

export interface SearchResults {
  people: PersonSummary[];
  places: { id: number; name: string }[];
  sources: { id: number; title: string }[];
}

// A person row carries the person, for the dates below the name.
export interface ResultRow {
  index: number;
  kind: "person" | "source" | "place";
  id: number;
  title: string;
  person?: PersonSummary;
}

// People, then sources, then places, as the groups stand on the page.
export function resultRows(results: SearchResults): ResultRow[] {
  const rows: ResultRow[] = [];
  const add = (row: Omit<ResultRow, "index">) => rows.push({ ...row, index: rows.length });
  for (const person of results.people) add({ kind: "person", id: person.id, title: person.display_name, person });
  for (const source of results.sources) add({ kind: "source", id: source.id, title: source.title });
  for (const place of results.places) add({ kind: "place", id: place.id, title: place.name });
  return rows;
}
