// The List of Individuals in its five list types, and the Index of Individuals.
import { yearOf } from "../../format/dateDisplay";
import { comparePeople, factDate, preferredFact, type ModelCouple, type ModelPerson } from "../reportModel";
import { dateParts, dividerStyle, includedCouples, joinedText, storedDate, table, type KindBuild, type KindContext } from "./shared";

interface SpouseEntry {
  name: string;
  marriage: string;
  reference: string;
}

function coupleReference(couple: ModelCouple): string {
  const refnu = preferredFact(couple.facts, "REFNU");
  return (refnu?.description ?? "").trim() || (couple.record.auto_reference ?? "").trim();
}

function spouseEntries(context: KindContext, person: ModelPerson): SpouseEntry[] {
  const entries: SpouseEntry[] = [];
  for (const kin of person.spouses) {
    const partner = context.model.people.get(kin.id);
    const couple = context.model.couples.get(kin.coupleId);
    if (!partner || !couple) continue;
    const entry = {
      name: context.includedIds.has(partner.id) ? partner.listName : "",
      marriage: partner.masked ? "" : factDate(preferredFact(couple.facts, "MARR"), context.prefs),
      reference: partner.masked ? "" : coupleReference(couple),
    };
    if (entry.name || entry.marriage || entry.reference) entries.push(entry);
  }
  return entries;
}

const lines = (entries: SpouseEntry[], field: keyof SpouseEntry) => entries.map((entry) => entry[field]).join("\n");

function lifespan(person: ModelPerson, separator: string): string {
  const birth = yearOf(person.birth);
  const death = yearOf(person.death);
  return birth === undefined && death === undefined ? "" : `${birth ?? ""}${separator}${death ?? ""}`;
}

// References compare with the numbers inside them as numbers, case ignored; none sorts last.
const referenceCollator = new Intl.Collator("en", { numeric: true, sensitivity: "base" });

function indexTable(context: KindContext): ReturnType<typeof table> {
  const rows = context.included.map((person) => {
    const spouses = spouseEntries(context, person);
    return { cells: [person.listName, person.birth, lines(spouses, "marriage"), person.death, lines(spouses, "name")], personId: person.id };
  });
  return table(["Name", "Birth", "Marriage", "Death", "Spouse Name"], rows);
}

function idsTable(context: KindContext): ReturnType<typeof table> {
  const people = [...context.included].sort(
    (a, b) => Number(!a.reference) - Number(!b.reference) || referenceCollator.compare(a.reference, b.reference) || comparePeople(a, b),
  );
  const rows = people.map((person) => {
    const spouses = spouseEntries(context, person);
    return { cells: [person.reference, person.listName, lifespan(person, "-"), lines(spouses, "reference"), lines(spouses, "name")], personId: person.id };
  });
  return table(["Per ID", "Name", { label: "Lifespan", made: true }, "Rel ID", "Spouse Name"], rows);
}

function birthdaysTable(context: KindContext): ReturnType<typeof table> {
  const year = context.options.calendarYear;
  const rows = context.included.map((person) => {
    const born = yearOf(person.birth);
    const age = born !== undefined && !person.death && year >= born ? String(year - born) : "";
    return { cells: [person.listName, person.birth, age], personId: person.id };
  });
  return table(["Name", "Birth Date", `Age in ${year}`], rows);
}

function anniversariesTable(context: KindContext): ReturnType<typeof table> {
  const year = context.options.calendarYear;
  const rows = includedCouples(context).map((couple) => {
    const partners = couple.partners.map((id) => context.model.people.get(id)!);
    const masked = partners.some((person) => person.masked);
    const fact = preferredFact(couple.facts, "MARR");
    const married = masked ? undefined : dateParts(storedDate(fact)).year;
    return {
      cells: [
        partners.map((person) => person.listName).join(" & "),
        masked ? "" : factDate(fact, context.prefs),
        married !== undefined && year >= married ? String(year - married) : "",
      ],
    };
  });
  return table(["Partners", "Marriage Date", `Years in ${year}`], rows);
}

function contactsTable(context: KindContext): ReturnType<typeof table> {
  const facts = (person: ModelPerson, tags: string[]) =>
    person.facts
      .filter((fact) => tags.includes(fact.tag))
      .map((fact) => joinedText(" — ", fact.description, fact.place))
      .join("\n");
  const rows = context.included.map((person) => ({
    cells: [person.listName, facts(person, ["ADDR", "RESI"]), facts(person, ["EMAIL", "_EMAIL"]), facts(person, ["PHON", "_PHON"])],
    personId: person.id,
  }));
  return table(["Name", "Address", "Email", "Phone"], rows);
}

const LIST_TABLES = {
  index: indexTable,
  ids: idsTable,
  birthdays: birthdaysTable,
  anniversaries: anniversariesTable,
  contacts: contactsTable,
};

export const LIST_TYPE_LABELS = {
  index: "Index of Individuals",
  ids: "Index of Individuals by IDs",
  birthdays: "Birthday List",
  anniversaries: "Anniversary List",
  contacts: "Contact List",
} as const;

export function individualsReport(context: KindContext): KindBuild {
  const made = LIST_TABLES[context.options.listType](context);
  return { blocks: [{ ...made, divider: dividerStyle(context, false) }] };
}

export function indexReport(context: KindContext): KindBuild {
  return { blocks: [{ ...indexTable(context), divider: dividerStyle(context, false) }] };
}
