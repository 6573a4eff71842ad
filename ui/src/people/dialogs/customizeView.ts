// The lists of the Customize View dialog: what each list shows by name, what can still be
// added to it, and moving an entry among those shown.
import { isIndividualClass } from "../../records/factTypeEditor";
import { FIXED_FACT_NAMES, isFixedFact, type InfoPane, type InfoPaneList } from "../infoPane";

export interface NamedFactType {
  tag: string;
  name: string;
  class?: string | null;
}

const belongsTo = (type: NamedFactType, list: InfoPaneList) => isIndividualClass(type.class) === (list === "individual");
const byName = new Intl.Collator(undefined, { sensitivity: "base" });

// The entries of a list as [tag, name]: the fixed facts and the tree's types of the list's
// class; a tag the tree does not know (or of the other class) stays stored but is not shown.
export function shownEntries(tags: readonly string[], list: InfoPaneList, types: readonly NamedFactType[]): [string, string][] {
  return tags.flatMap((tag): [string, string][] => {
    if (isFixedFact(tag)) return [[tag, FIXED_FACT_NAMES[tag]]];
    const type = types.find((each) => each.tag === tag && belongsTo(each, list));
    return type ? [[tag, type.name]] : [];
  });
}

export function unchosenTypes(pane: InfoPane, list: InfoPaneList, types: readonly NamedFactType[]): [string, string][] {
  const offered = types.filter((type) => belongsTo(type, list) && !isFixedFact(type.tag) && type.tag !== "NAME" && type.tag !== "SEX" && !pane[list].includes(type.tag));
  const unique = offered.filter((type, index) => offered.findIndex((each) => each.tag === type.tag) === index);
  return unique.sort((a, b) => byName.compare(a.name, b.name)).map((type) => [type.tag, type.name]);
}

// The stored list with `tag` swapped with the shown entry before or after it.
export function moveEntry(all: readonly string[], shown: readonly string[], tag: string, direction: "up" | "down"): string[] {
  const neighbour = shown[shown.indexOf(tag) + (direction === "up" ? -1 : 1)];
  if (neighbour === undefined || !shown.includes(tag)) return [...all];
  const from = all.indexOf(tag);
  const to = all.indexOf(neighbour);
  const moved = [...all];
  [moved[from], moved[to]] = [moved[to], moved[from]];
  return moved;
}
