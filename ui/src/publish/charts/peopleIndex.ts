// The people a chart can show, built from the report snapshot with the report privacy rules:
// names, sex, birth, death and years, the parent sets with their father and mother places, the
// preferred set, spouses and children by couple.
import type { DatePreferences } from "../../format/dateDisplay";
import type { ReportData, ReportFact, ReportPerson } from "../reportData";
import { buildPeopleModel, displayNameOf, preferredFact, preferredName, type PeopleModel } from "../reportModel";
import type { ReportOptions } from "../reportOptions";
import { factDateText } from "../privacy";
import { displayDate } from "../../format/dateDisplay";

export interface LifeEvent {
  date: string;
  place: string;
}

export interface ParentSet {
  coupleId: number;
  father: number | null;
  mother: number | null;
}

export interface ChartPerson {
  id: number;
  name: string;
  sex: string;
  birth: LifeEvent | null;
  death: LifeEvent | null;
  years: string;
  masked: boolean;
  parentSets: ParentSet[];
  preferredSet: ParentSet | null;
  spouses: { coupleId: number; personId: number }[];
  children: Map<number, number[]>;
}

export interface PeopleIndex {
  people: Map<number, ChartPerson>;
  marriages: Map<number, LifeEvent>;
  model: PeopleModel;
}

export interface IndexInputs {
  data: ReportData;
  includePrivate: boolean;
  privatizeLiving: boolean;
  currentYear: number;
  prefs: DatePreferences;
}

function yearOf(text: string): string {
  return /\b(\d{3,4})(?:\/\d{1,2})?\b(?!.*\b\d{3,4}\b)/.exec(text)?.[1] ?? "";
}

// A stored date as years: "Bet. {a}-{b}" for a range, "{a}-{b}" for a period, else the year.
export function yearsOf(stored: string): string {
  const text = stored.trim();
  const between = /^(?:\S+\s+)?BET\.?\s+(.+?)\s+AND\s+(.+)$/i.exec(text);
  if (between) return `Bet. ${yearOf(between[1])}-${yearOf(between[2])}`;
  const period = /^FROM\s+(.+?)\s+TO\s+(.+)$/i.exec(text);
  if (period) return `${yearOf(period[1])}-${yearOf(period[2])}`;
  return yearOf(text);
}

export function lifeYears(birth: string, death: string): string {
  const [born, died] = [yearsOf(birth), yearsOf(death)];
  return born === "" && died === "" ? "" : `${born} - ${died}`.trim();
}

function event(fact: ReportFact | undefined, prefs: DatePreferences): LifeEvent | null {
  if (!fact) return null;
  const date = displayDate(fact.date?.display ?? fact.date_raw ?? "", prefs);
  const place = (fact.place ?? "").trim();
  return date === "" && place === "" ? null : { date, place };
}

// "M", "F" or "U", however the snapshot spells the sex.
export function sexLetter(sex: string | null | undefined): "M" | "F" | "U" {
  const first = (sex ?? "").trim().charAt(0).toUpperCase();
  return first === "M" ? "M" : first === "F" ? "F" : "U";
}

function chartName(person: ReportPerson, masked: boolean): string {
  if (masked) return "Living";
  return displayNameOf(preferredName(person)) || "(unnamed)";
}

export function buildPeopleIndex(inputs: IndexInputs): PeopleIndex {
  const options = { includePrivate: inputs.includePrivate, privatizeLiving: inputs.privatizeLiving } as ReportOptions;
  const model = buildPeopleModel({ data: inputs.data, options, currentYear: inputs.currentYear, prefs: inputs.prefs });
  const preferredLink = new Map(inputs.data.preferred_parents.map((link) => [link.child_id, link.relationship_id]));
  const people = new Map<number, ChartPerson>();
  for (const person of model.people.values()) {
    const facts = person.masked ? [] : person.facts;
    const [birth, death] = [preferredFact(facts, "BIRT"), preferredFact(facts, "DEAT")];
    const sets = new Map<number, ParentSet>();
    for (const parent of person.parents) {
      const couple = model.couples.get(parent.coupleId)!.record;
      const set = sets.get(parent.coupleId) ?? { coupleId: parent.coupleId, father: null, mother: null };
      sets.set(parent.coupleId, set);
      const side = couple.person2_id === parent.id ? "mother" : couple.person1_id === parent.id ? "father" : "none";
      const female = sexLetter(model.people.get(parent.id)?.sex) === "F";
      const wantsMother = side === "mother" || (side === "none" && female);
      if (set.father === null && set.mother === null) set[wantsMother ? "mother" : "father"] = parent.id;
      else if (set.father === null) set.father = parent.id;
      else if (set.mother === null) set.mother = parent.id;
    }
    const parentSets = [...sets.values()];
    const children = new Map<number, number[]>();
    for (const child of person.children) children.set(child.coupleId, [...(children.get(child.coupleId) ?? []), child.id]);
    people.set(person.id, {
      id: person.id,
      name: chartName(person.record, person.masked),
      sex: sexLetter(person.sex),
      birth: event(birth, inputs.prefs),
      death: event(death, inputs.prefs),
      years: lifeYears(birth ? factDateText(birth) : "", death ? factDateText(death) : ""),
      masked: person.masked,
      parentSets,
      preferredSet: parentSets.find((set) => set.coupleId === preferredLink.get(person.id)) ?? parentSets[0] ?? null,
      spouses: person.spouses.map((spouse) => ({ coupleId: spouse.coupleId, personId: spouse.id })),
      children,
    });
  }
  const marriages = new Map<number, LifeEvent>();
  for (const couple of model.couples.values()) {
    const marriage = event(preferredFact(couple.facts, "MARR"), inputs.prefs);
    if (marriage) marriages.set(couple.id, marriage);
  }
  return { people, marriages, model };
}
