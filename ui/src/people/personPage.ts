// What the person page's head says: the vitals line and the status line.
import { displayDate } from "../format/dateDisplay";
import { preferredFact, storedDateText, type Fact, type PersonRecord } from "../records/model";

// The first part of a place that says anything: "Baltimore" of "Baltimore, Maryland, USA".
function placeHead(place: string | null | undefined): string {
  return (place ?? "").split(",").map((part) => part.trim()).find(Boolean) ?? "";
}

function vital(person: PersonRecord, choices: readonly [string, string][]): string {
  for (const [tag, mark] of choices) {
    const fact: Fact | undefined = preferredFact(person, tag);
    if (!fact) continue;
    const text = [displayDate(storedDateText(fact)), placeHead(fact.place)].filter(Boolean).join(", ");
    return text ? `${mark} ${text}` : mark;
  }
  return "";
}

// "b. 1896, Baltimore · d. 24 Apr 1986, Paris": the birth, else the christening or baptism;
// the death, else the burial.
export function vitalsLine(person: PersonRecord): string {
  const start = vital(person, [["BIRT", "b."], ["CHR", "bap."], ["BAPM", "bap."]]);
  const end = vital(person, [["DEAT", "d."], ["BURI", "bur."]]);
  return [start, end].filter(Boolean).join(" · ");
}

export function statusLine({ isHome, relation, readOnly, editing }: { isHome: boolean; relation: string | null; readOnly: boolean; editing: boolean }): string {
  return [isHome ? "Home person" : relation, readOnly && "Privatized file: read only", editing && "Editing"].filter(Boolean).join(" · ");
}
