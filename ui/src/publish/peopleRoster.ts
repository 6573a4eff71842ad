// The stand-in document of the Publish workspace until its reports arrive: the tree's first
// people with their life spans, a fixed number to a page.
import { invoke } from "../backend/bridge";
import type { PersonSummary } from "../backend/records";
import { lifeSpan } from "../format/dateDisplay";

export const ROSTER_PEOPLE = 2000;
export const ROSTER_ROWS_PER_PAGE = 40;
// The rows are asked for in pages of this many.
const LIST_PAGE = 500;
// A row never wraps, which would push the page's last rows onto the next; longer names are cut.
const NAME_CHARACTERS = 60;
const TITLE = "People in this tree";

export async function rosterPeople(limit = ROSTER_PEOPLE): Promise<PersonSummary[]> {
  const people: PersonSummary[] = [];
  while (people.length < limit) {
    const wanted = Math.min(LIST_PAGE, limit - people.length);
    const page = (await invoke<PersonSummary[] | null>("list_persons", { query: "", limit: wanted, offset: people.length })) ?? [];
    people.push(...page);
    if (page.length < wanted) break;
  }
  return people;
}

function shortName(name: string): string {
  const characters = [...name.trim()];
  return characters.length <= NAME_CHARACTERS ? characters.join("") : `${characters.slice(0, NAME_CHARACTERS - 1).join("")}…`;
}

// The pdfmake document: one table a page, its heading row repeated, and the page's number below.
export function rosterDocument(people: readonly PersonSummary[]): object {
  const pages: object[] = [];
  for (let first = 0; first < people.length; first += ROSTER_ROWS_PER_PAGE) {
    const rows = people
      .slice(first, first + ROSTER_ROWS_PER_PAGE)
      .map((person) => [
        { text: shortName(person.display_name || "Unnamed"), noWrap: true },
        lifeSpan(person.birth ?? "", person.death ?? ""),
      ]);
    pages.push({
      table: { headerRows: 1, widths: ["*", 90], body: [[{ text: "Name", bold: true }, { text: "Life span", bold: true }], ...rows] },
      layout: "lightHorizontalLines",
      ...(first > 0 ? { pageBreak: "before" } : {}),
    });
  }
  return {
    pageSize: "LETTER",
    pageMargins: [54, 60, 54, 50],
    info: { title: TITLE },
    header: { text: TITLE, margin: [54, 28, 54, 0], fontSize: 9, color: "#666666" },
    footer: (page: number, count: number) => ({ text: `Page ${page} of ${count}`, alignment: "center", fontSize: 9, color: "#666666" }),
    content: pages.length > 0 ? pages : [{ text: "There are no people in this tree yet." }],
    defaultStyle: { fontSize: 9.5 },
  };
}
