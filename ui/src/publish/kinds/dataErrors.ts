// The Data Errors Report: names that look wrong and dates that cannot all be right.
import { yearOf } from "../../format/dateDisplay";
import type { ReportFact } from "../reportData";
import { factDate, preferredFact, type ModelPerson } from "../reportModel";
import { dividerStyle, factName, isFemale, isMale, table, type KindBuild, type KindContext } from "./shared";

const TITLES = new Set(
  "mr mrs ms miss dr rev col capt cpt lt gen maj sgt sir lady lord hon prof fr sr jr esq deacon elder judge gov pres st".split(" "),
);
export const IMPROBABLE = "!@#$%^&*+={}|;/~";
const NO_DATES = new Set(["BIRT", "DEAT", "BURI", "CREM"]);

function nameErrors(context: KindContext, person: ModelPerson): string[] {
  const errors: string[] = [];
  const givenWords = person.given.split(/\s+/).filter(Boolean);
  if (person.prefix || givenWords.some((word) => TITLES.has(word.toLowerCase().replace(/\.$/, "")))) errors.push("The name may include a title.");
  if (person.nickname || /["“”„(]/.test(person.given)) errors.push("The name may include a nickname.");
  const misplaced = (part: string) => part.startsWith("-") || part.endsWith("-") || / -|- /.test(part);
  if (misplaced(person.given) || misplaced(person.surname)) errors.push("The name may have a misplaced dash.");
  if ([...IMPROBABLE].some((character) => person.name.includes(character))) errors.push(`${person.name} has an improbable name because it contains one of the following: ${IMPROBABLE}`);
  for (const kin of person.spouses) {
    const spouse = context.model.people.get(kin.id);
    if (spouse && !spouse.masked && person.surname && spouse.surname.toLowerCase() === person.surname.toLowerCase()) {
      errors.push(`The individual has the same last name as his/her spouse, ${spouse.name}.`);
    }
  }
  if (person.parents.length === 0 && person.children.length === 0 && person.spouses.length === 0) errors.push("This individual has no parents, no children, and no spouses.");
  const childYears = person.children.map((kin) => birthYear(context, context.model.people.get(kin.id)));
  const outOfOrder = childYears.some((year, index) => year !== undefined && childYears.slice(0, index).some((earlier) => earlier !== undefined && earlier > year));
  if (outOfOrder) errors.push("This individual's children sort order may be incorrect.");
  return errors;
}

function factsOf(context: KindContext, facts: readonly ReportFact[]): ReportFact[] {
  if (!context.options.preferredOnly) return [...facts];
  return facts.filter((fact) => preferredFact(facts, fact.tag) === fact);
}

function yearOfFact(context: KindContext, fact: ReportFact | undefined): number | undefined {
  return fact ? yearOf(factDate(fact, context.prefs)) : undefined;
}

function yearOfTag(context: KindContext, facts: readonly ReportFact[], tag: string): number | undefined {
  return yearOfFact(context, preferredFact(factsOf(context, facts), tag));
}

function birthYear(context: KindContext, person: ModelPerson | undefined): number | undefined {
  return person && !person.masked ? yearOfTag(context, person.facts, "BIRT") : undefined;
}

function parentErrors(context: KindContext, person: ModelPerson, born: number): string[] {
  const errors: string[] = [];
  for (const kin of person.parents) {
    const parent = context.model.people.get(kin.id);
    if (!parent || parent.masked || !["birth", "natural"].includes(kin.nature.toLowerCase())) continue;
    const parentBorn = birthYear(context, parent);
    if (parentBorn === undefined) continue;
    const parentDied = yearOfTag(context, parent.facts, "DEAT");
    const word = isFemale(parent) ? "mother" : isMale(parent) ? "father" : "parent";
    if (born - parentBorn < 13) errors.push(`The birth date occurred before his/her ${word} was 13.`);
    if (isFemale(parent) && born - parentBorn > 60) errors.push("The birth date occurred after his/her mother was 60.");
    if (isMale(parent) && born - parentBorn > 80) errors.push("The birth date occurred after his/her father was 80.");
    if (isFemale(parent) && parentDied !== undefined && born > parentDied) errors.push("The birth date occurred after his/her mother died.");
    if (isMale(parent) && parentDied !== undefined && born > parentDied + 1) errors.push("The birth date occurred more than one year after his/her father died.");
  }
  return errors;
}

function coupleErrors(context: KindContext, person: ModelPerson, born: number | undefined, died: number | undefined): string[] {
  const errors: string[] = [];
  for (const kin of person.spouses) {
    const couple = context.model.couples.get(kin.coupleId);
    if (!couple) continue;
    const married = yearOfTag(context, couple.facts, "MARR");
    if (married === undefined) {
      errors.push("The marriage date is missing.");
      continue;
    }
    const spouse = context.model.people.get(kin.id);
    const spouseBorn = birthYear(context, spouse);
    const spouseDied = spouse && !spouse.masked ? yearOfTag(context, spouse.facts, "DEAT") : undefined;
    const divorced = yearOfTag(context, couple.facts, "DIV");
    if (born !== undefined && married - born < 13) errors.push("Individual was married before the age of 13.");
    if (spouseBorn !== undefined && married - spouseBorn < 13) errors.push("Individual married a spouse who wasn't yet 13.");
    if (died !== undefined && married > died) errors.push("The marriage occurred after the death date.");
    if (spouseDied !== undefined && married > spouseDied) errors.push("The marriage occurred after the spouse's death.");
    if (divorced !== undefined && divorced < married) errors.push("The divorce occurred before the marriage date.");
  }
  return errors;
}

function dateErrors(context: KindContext, person: ModelPerson): string[] {
  const errors: string[] = [];
  const facts = factsOf(context, person.facts);
  const born = yearOfTag(context, facts, "BIRT");
  const died = yearOfTag(context, facts, "DEAT");
  const buried = yearOfTag(context, facts, "BURI");
  if (born === undefined) errors.push("The birth date is missing.");
  if (born !== undefined && died !== undefined && born > died) errors.push("The birth date occurs after the death date.");
  if (buried !== undefined && died !== undefined && buried < died) errors.push("The burial date occurred before his/her death.");
  if (born !== undefined && died !== undefined && died - born > 120) errors.push("The age at death is greater than 120");
  if (born !== undefined) errors.push(...parentErrors(context, person, born));
  errors.push(...coupleErrors(context, person, born, died));
  if (born !== undefined) {
    for (const fact of facts) {
      const year = yearOfFact(context, fact);
      if (!NO_DATES.has(fact.tag) && year !== undefined && year < born) errors.push(`${factName(fact)} date occurred before individual's birth date.`);
    }
  }
  return errors;
}

export function dataErrorsReport(context: KindContext): KindBuild {
  const { options } = context;
  const rows = context.included.flatMap((person) => {
    if (person.masked) return [];
    const messages = [...new Set([...(options.personErrors ? nameErrors(context, person) : []), ...(options.dateErrors ? dateErrors(context, person) : [])])];
    if (messages.length === 0 && !options.includeClean) return [];
    return [{ cells: [person.name, person.birth, messages.join("\n")], personId: person.id }];
  });
  return { blocks: [table(["Name", "Birth Date", "Potential Error"], rows, { divider: dividerStyle(context, true, "solid") })] };
}
