// The genealogy warnings a changed date can raise: the date against the person's own life and
// against the lives of parents, children and the spouse.
import { yearOf } from "../format/dateDisplay";
import { getPreference } from "../prefs/settingsStore";
import { lifeYear, type PersonRecord, type Relative, type RelativeSummary } from "./model";

export interface WarningLimits {
  unlikelyDates: boolean;
  nonCritical: boolean;
  maxAge: number;
  minParentAge: number;
  maxMotherAge: number;
  maxFatherAge: number;
  minMarriageAge: number;
}

export interface WarningInput {
  tag: string;
  factId: number | null;
  dateText: string;
  person: PersonRecord;
  spouse?: RelativeSummary | null;
  limits: WarningLimits;
  currentYear: number;
}

function byBirth(relative: Relative): boolean {
  const nature = relative.nature?.trim().toLowerCase();
  return nature === undefined || nature === "" || nature === "birth";
}

function named(relative: RelativeSummary): string {
  const name = relative.display_name?.trim();
  return name ? ` (${name})` : "";
}

const later = (a: number | undefined, b: number | undefined) => a !== undefined && b !== undefined && a > b;

function birthWarnings(year: number, input: WarningInput, death: number | undefined, add: Add): void {
  const { person, limits } = input;
  if (later(year, death)) add(1, "The birth date occurs after the death date.");
  if (death !== undefined && death - year > limits.maxAge) add(1, `The age at death is greater than ${limits.maxAge}.`);
  for (const parent of (person.parents ?? []).filter(byBirth)) {
    const mother = parent.person.sex === "Female";
    const role = mother ? "mother" : "father";
    const name = named(parent.person);
    const born = yearOf(parent.person.birth ?? "");
    const died = yearOf(parent.person.death ?? "");
    if (born !== undefined) {
      if (year < born) add(2, `The birth date occurred before his/her ${role}${name} was born.`);
      else if (year - born < limits.minParentAge) add(2, `The birth date occurred before his/her ${role}${name} was ${limits.minParentAge}.`);
      if (mother && year - born > limits.maxMotherAge) add(2, `The birth date occurred after his/her mother${name} was ${limits.maxMotherAge}.`);
      if (!mother && year - born > limits.maxFatherAge) add(2, `The birth date occurred after his/her father${name} was ${limits.maxFatherAge}.`);
    }
    if (mother && later(year, died)) add(2, `The birth date occurred after his/her mother${name} died.`);
    if (!mother && died !== undefined && year > died + 1) add(2, `The birth date occurred more than one year after his/her father${name} died.`);
  }
  for (const child of (person.children ?? []).filter(byBirth)) {
    const born = yearOf(child.person.birth ?? "");
    if (born === undefined) continue;
    const name = child.person.display_name?.trim() || "A child";
    if (born < year) add(2, `${name} was born before this person.`);
    else if (born - year < limits.minParentAge) add(2, `${name} was born before this person was ${limits.minParentAge}.`);
  }
}

function deathWarnings(year: number, input: WarningInput, birth: number | undefined, add: Add): void {
  const { person, limits } = input;
  if (later(birth, year)) add(1, "The death date occurs before the birth date.");
  if (birth !== undefined && year - birth > limits.maxAge) add(1, `The age at death is greater than ${limits.maxAge}.`);
  // A father may die before his child is born, up to a year.
  const allowed = person.sex === "Female" ? year : year + 1;
  for (const child of (person.children ?? []).filter(byBirth)) {
    const born = yearOf(child.person.birth ?? "");
    if (later(born, allowed)) add(2, `${child.person.display_name?.trim() || "A child"} was born after this person died.`);
  }
}

function marriageWarnings(year: number, input: WarningInput, birth: number | undefined, death: number | undefined, add: Add): void {
  const { limits, spouse } = input;
  if (birth !== undefined && year - birth < limits.minMarriageAge) add(1, `Individual was married before the age of ${limits.minMarriageAge}.`);
  if (later(year, death)) add(1, "The marriage occurred after the death date.");
  const spouseBirth = yearOf(spouse?.birth ?? "");
  if (spouseBirth !== undefined && year - spouseBirth < limits.minMarriageAge) add(1, `Individual married a spouse who wasn't yet ${limits.minMarriageAge}.`);
  if (later(year, yearOf(spouse?.death ?? ""))) add(1, "The marriage occurred after the spouse's death.");
}

type Add = (group: 1 | 2, text: string) => void;

// The warnings to show, each once, in the order of the checks.
export function dateWarnings(input: WarningInput): string[] {
  const year = yearOf(input.dateText);
  if (year === undefined) return [];
  const { tag, factId, person, limits } = input;
  const found: string[] = [];
  const add: Add = (group, text) => {
    const shown = group === 1 ? limits.unlikelyDates : limits.nonCritical;
    if (shown && !found.includes(text)) found.push(text);
  };
  const birth = tag === "BIRT" ? year : lifeYear(person, "BIRT", factId);
  const death = tag === "DEAT" ? year : lifeYear(person, "DEAT", factId);
  if (year > input.currentYear) add(1, "The date is in the future.");
  if (tag === "BIRT") birthWarnings(year, input, death, add);
  else if (tag === "DEAT") deathWarnings(year, input, birth, add);
  else if (tag === "MARR") marriageWarnings(year, input, birth, death, add);
  else {
    if ((tag === "BURI" || tag === "CREM") && later(death, year)) add(1, "The burial date occurred before his/her death.");
    if (later(birth, year)) add(1, "The date occurred before individual's birth date.");
  }
  return found;
}

export function warningLimits(): WarningLimits {
  return {
    unlikelyDates: getPreference("warnings.unlikelyDates"),
    nonCritical: getPreference("warnings.nonCritical"),
    maxAge: getPreference("warnings.maxAge"),
    minParentAge: getPreference("warnings.minParentAge"),
    maxMotherAge: getPreference("warnings.maxMotherAge"),
    maxFatherAge: getPreference("warnings.maxFatherAge"),
    minMarriageAge: getPreference("warnings.minMarriageAge"),
  };
}
