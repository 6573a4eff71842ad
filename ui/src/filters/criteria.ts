// What the criteria dialog offers: the subjects of each tab, the fields of a fact subject, the
// comparisons each subject takes and the values offered as a list.
import type { Criterion } from "../backend/records";
import { CHILD_NATURES, COUPLE_STATUSES, COUPLE_TYPES } from "../format/relationshipCodes";

export type CriteriaTab = "vital" | "other" | "all";

export const CRITERIA_TABS: readonly [CriteriaTab, string][] = [
  ["vital", "Vital Facts"],
  ["other", "Other"],
  ["all", "All Facts"],
];

export const CONDITION_LABELS: Readonly<Record<string, string>> = {
  equals: "Equals",
  notEquals: "Does Not Equal",
  before: "Is Before",
  after: "Is After",
  blank: "Is Blank",
  notBlank: "Is Not Blank",
  contains: "Contains",
  notContains: "Does Not Contain",
  exists: "Exists",
  notExists: "Does Not Exist",
  greaterThan: "Greater Than",
  lessThan: "Less Than",
};

const WITHOUT_VALUE = new Set(["blank", "notBlank", "exists", "notExists"]);

export const takesValue = (condition: string): boolean => !WITHOUT_VALUE.has(condition);

export type Subject = [code: string, label: string];

const VITAL: readonly Subject[] = [
  ["name", "Name"],
  ["sex", "Sex"],
  ["fact:BIRT", "Birth"],
  ["fact:MARR", "Marriage"],
  ["fact:DEAT", "Death"],
];

const OTHER: readonly Subject[] = [
  ["anyFact", "Any Fact"],
  ["anyFactDate", "Any Fact Date"],
  ["anyFactPlaceDescription", "Any Fact Places / Descriptions"],
  ["anyFactPlace", "Any Fact Places"],
  ["anyFactDescription", "Any Fact Descriptions"],
  ["notes", "Any People / Fact Notes"],
  ["media", "Media"],
  ["mediaInfo", "Media Information"],
  ["mediaNotes", "Media Notes"],
  ["sourceInfo", "Source Information"],
  ["citationNotes", "Source Citation Notes"],
  ["spouseCount", "Spouse Count"],
  ["childType", "Child Relationship Types"],
  ["unionStatus", "Union Relationship Status"],
  ["unionType", "Union Relationship Types"],
];

export interface FactTypeName {
  tag: string;
  name: string;
}

// The All Facts tab: Name, Sex and every fact type under its name, in the locale's order.
export function allFactSubjects(types: readonly FactTypeName[]): Subject[] {
  const facts: Subject[] = types.filter((type) => type.tag !== "NAME" && type.tag !== "SEX").map((type) => [`fact:${type.tag}`, type.name]);
  return [["fact:NAME", "Name"], ["fact:SEX", "Sex"], ...facts].sort((a, b) => a[1].localeCompare(b[1])) as Subject[];
}

export function tabSubjects(tab: CriteriaTab, types: readonly FactTypeName[]): Subject[] {
  if (tab === "vital") return [...VITAL];
  if (tab === "other") return [...OTHER];
  return allFactSubjects(types);
}

// The subject a tab starts a new criterion with.
export const TAB_FIRST: Readonly<Record<CriteriaTab, string>> = { vital: "name", other: "anyFact", all: "fact:BIRT" };

// A fact subject tests one field of the fact; Name and Sex are whole values.
export const isFactSubject = (subject: string): boolean => subject.startsWith("fact:") && subject !== "fact:NAME" && subject !== "fact:SEX";

export function factFields(tab: CriteriaTab): [string, string][] {
  const fields: [string, string][] = [
    ["date", "Date"],
    ["place", "Place"],
    ["description", "Description"],
  ];
  return tab === "all" ? [...fields, ["any", "Any Data"]] : fields;
}

const NAME_CONDITIONS = ["contains", "notContains", "equals", "notEquals", "blank", "notBlank"];
const DATE_CONDITIONS = ["equals", "notEquals", "before", "after", "blank", "notBlank", "contains", "notContains"];
const EXISTS = ["exists", "notExists"];
const EQUALITY = ["equals", "notEquals"];

export function subjectConditions(subject: string, field: string | null): string[] {
  if (subject === "name" || subject === "fact:NAME") return NAME_CONDITIONS;
  if (subject === "sex" || subject === "fact:SEX") return EQUALITY;
  if (isFactSubject(subject)) {
    if (field === "any") return EXISTS;
    return field === "place" || field === "description" ? NAME_CONDITIONS : DATE_CONDITIONS;
  }
  if (subject === "anyFact" || subject === "media") return EXISTS;
  if (subject === "anyFactDate") return DATE_CONDITIONS;
  if (subject === "spouseCount") return ["equals", "notEquals", "greaterThan", "lessThan"];
  if (subject === "childType" || subject === "unionStatus" || subject === "unionType") return EQUALITY;
  return NAME_CONDITIONS;
}

const SEX_VALUES: [string, string][] = [
  ["Male", "Male"],
  ["Female", "Female"],
  ["Unknown", "Unknown"],
];

const LISTED_VALUES: Readonly<Record<string, readonly [string, string][]>> = {
  sex: SEX_VALUES,
  "fact:SEX": SEX_VALUES,
  childType: CHILD_NATURES,
  unionStatus: COUPLE_STATUSES,
  unionType: COUPLE_TYPES,
};

// The values offered as a list, or null where the value is typed.
export const listedValues = (subject: string): readonly [string, string][] | null => LISTED_VALUES[subject] ?? null;

// A new subject (or field) takes its first comparison and its first listed value or no text;
// the switches stay as they were.
export function withSubject(criterion: Criterion, subject: string, field: string | null): Criterion {
  const fieldShown = isFactSubject(subject) ? (field ?? "date") : null;
  return {
    ...criterion,
    subject,
    field: fieldShown,
    condition: subjectConditions(subject, fieldShown)[0],
    value: listedValues(subject)?.[0][0] ?? "",
  };
}

// A comparison outside the subject's list gives way to the first of it.
export function withCondition(criterion: Criterion, condition: string): Criterion {
  const offered = subjectConditions(criterion.subject, criterion.field);
  return { ...criterion, condition: offered.includes(condition) ? condition : offered[0] };
}

export const NEW_CRITERION: Criterion = withSubject({ subject: "name", field: null, condition: "contains", value: "", matchAll: true, alternate: false }, "name", null);

// The tab a criterion's subject belongs to: Vital Facts and Other by their lists, else All Facts.
export function criterionTab(criterion: Criterion): CriteriaTab {
  if (VITAL.some(([code]) => code === criterion.subject) && criterion.field !== "any") return "vital";
  if (OTHER.some(([code]) => code === criterion.subject)) return "other";
  return "all";
}

export const criterionReady = (criterion: Criterion): boolean => !takesValue(criterion.condition) || criterion.value.trim() !== "";

// What the dialog returns: a comparison without a value carries none.
export const finishedCriterion = (criterion: Criterion): Criterion => (takesValue(criterion.condition) ? criterion : { ...criterion, value: "" });
