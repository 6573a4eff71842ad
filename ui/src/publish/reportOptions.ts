// The options of one report: every field always present, their defaults and limits, how stored
// options are read back, and how a typed number settles into its range.

export type Scope = "all" | "immediate" | "ancestors" | "descendants";

export interface ReportOptions {
  title: string;
  footer: string;
  titleEveryPage: boolean;
  showFooter: boolean;
  pageNumber: boolean;
  printDate: boolean;
  printTime: boolean;
  orientation: "portrait" | "landscape";
  margin: number;
  fontFamily: "sans" | "serif";
  fontSize: number;
  scope: Scope;
  // Unset leaves the choice to the kind.
  divider: boolean | null;
  includePrivate: boolean;
  privatizeLiving: boolean;
  showUnrelated: boolean;
  showDeath: boolean;
  allRelationships: boolean;
  sortByKinship: boolean;
  civilCanon: boolean;
  sortByWife: boolean;
  includeYears: boolean;
  includeClean: boolean;
  preferredOnly: boolean;
  sortByCountry: boolean;
  generations: number;
  indentChar: string;
  startGeneration: number;
  generationNumbers: boolean;
  includeSpouses: boolean;
  includeFacts: boolean;
  sortByCount: boolean;
  personErrors: boolean;
  dateErrors: boolean;
  showFacts: boolean;
  taskFor: boolean;
  dueDate: boolean;
  completed: boolean;
  includeNotes: boolean;
  includeSources: boolean;
  listType: "index" | "ids" | "birthdays" | "anniversaries" | "contacts";
  nameFilter: string;
  factTags: string;
  mediaId: number;
  calendarYear: number;
  changesFrom: string;
  changesTo: string;
  genealogyFormat: "table" | "narrative";
  numbering: "register" | "ngs";
  bibliographyStyle: "alphabetical" | "category";
}

export function defaultOptions(currentYear: number): ReportOptions {
  return {
    title: "",
    footer: "",
    titleEveryPage: true,
    showFooter: true,
    pageNumber: true,
    printDate: true,
    printTime: true,
    orientation: "portrait",
    margin: 0.75,
    fontFamily: "sans",
    fontSize: 9,
    scope: "all",
    divider: null,
    includePrivate: false,
    privatizeLiving: false,
    showUnrelated: false,
    showDeath: false,
    allRelationships: false,
    sortByKinship: false,
    civilCanon: false,
    sortByWife: false,
    includeYears: false,
    includeClean: false,
    preferredOnly: false,
    sortByCountry: false,
    generations: 4,
    indentChar: ".",
    startGeneration: 1,
    generationNumbers: true,
    includeSpouses: true,
    includeFacts: true,
    sortByCount: true,
    personErrors: true,
    dateErrors: true,
    showFacts: true,
    taskFor: true,
    dueDate: true,
    completed: true,
    includeNotes: true,
    includeSources: true,
    listType: "index",
    nameFilter: "",
    factTags: "BIRT,MARR,DEAT",
    mediaId: 0,
    calendarYear: currentYear,
    changesFrom: "",
    changesTo: "",
    genealogyFormat: "table",
    numbering: "register",
    bibliographyStyle: "alphabetical",
  };
}

export interface NumberRange {
  min: number;
  max: number;
  whole: boolean;
}

export const NUMBER_RANGES: Partial<Record<keyof ReportOptions, NumberRange>> = {
  margin: { min: 0.25, max: 2, whole: false },
  fontSize: { min: 6, max: 18, whole: false },
  generations: { min: 1, max: 99, whole: true },
  startGeneration: { min: 0, max: 999, whole: true },
  mediaId: { min: 0, max: Number.MAX_SAFE_INTEGER, whole: true },
  calendarYear: { min: 1, max: 9999, whole: true },
};

const ENUMERATIONS: Partial<Record<keyof ReportOptions, readonly string[]>> = {
  orientation: ["portrait", "landscape"],
  fontFamily: ["sans", "serif"],
  scope: ["all", "immediate", "ancestors", "descendants"],
  listType: ["index", "ids", "birthdays", "anniversaries", "contacts"],
  genealogyFormat: ["table", "narrative"],
  numbering: ["register", "ngs"],
  bibliographyStyle: ["alphabetical", "category"],
};

export const TEXT_LIMIT = 2000;
const TEXT_LIMITS: Partial<Record<keyof ReportOptions, number>> = { indentChar: 2 };

export function clampNumber(value: number, range: NumberRange): number {
  const taken = range.whole ? Math.round(value) : value;
  return Math.min(range.max, Math.max(range.min, taken));
}

function storedValue(key: keyof ReportOptions, fallback: unknown, stored: unknown): unknown {
  if (key === "divider") return typeof stored === "boolean" ? stored : null;
  if (typeof fallback === "boolean") return typeof stored === "boolean" ? stored : fallback;
  if (typeof fallback === "number") {
    const range = NUMBER_RANGES[key];
    if (typeof stored !== "number" || !Number.isFinite(stored)) return fallback;
    return range ? clampNumber(stored, range) : stored;
  }
  if (typeof stored !== "string") return fallback;
  const allowed = ENUMERATIONS[key];
  if (allowed) return allowed.includes(stored) ? stored : fallback;
  return [...stored].slice(0, TEXT_LIMITS[key] ?? TEXT_LIMIT).join("");
}

// Stored options start from the defaults: a value counts only when its type is the default's,
// enumerations only with an allowed value, numbers rounded where whole and clamped.
export function readStoredOptions(stored: unknown, currentYear: number): ReportOptions {
  const options = defaultOptions(currentYear);
  if (stored === null || typeof stored !== "object" || Array.isArray(stored)) return options;
  const record = stored as Record<string, unknown>;
  const result: Record<string, unknown> = { ...options };
  for (const key of Object.keys(options) as (keyof ReportOptions)[]) {
    if (key in record) result[key] = storedValue(key, options[key], record[key]);
  }
  return result as unknown as ReportOptions;
}

// A number field keeps what is typed; the options take the value it settles on, and the field
// shows that value once it is left or Enter is pressed. Text that reads as no number keeps the
// options' current value.
export function settleNumberEntry(typed: string, range: NumberRange, current: number): number {
  const value = Number(typed.trim());
  if (typed.trim() === "" || !Number.isFinite(value)) return current;
  return clampNumber(value, range);
}
