// The report kinds the Publish workspace offers: label, category, whether a primary person is
// needed, the supplement parts they load, their description and how each builds its content.
import { ahnentafelReport, descendantsReport } from "./genealogy";
import { calendarReport } from "./calendar";
import { changesReport } from "./changes";
import { duplicatesReport } from "./duplicates";
import { indexReport, individualsReport } from "./individuals";
import { kinshipReport } from "./kinship";
import { ldsOrdinancesReport, ldsSummaryReport } from "./lds";
import { marriageReport, parentageReport } from "./relations";
import { surnameReport } from "./surname";
import { tasksReport } from "./tasks";
import { timelineReport } from "./timeline";
import { dataErrorsReport } from "./dataErrors";
import { familyGroupSheet, individualReport } from "./factsList";
import {
  bibliographyReport,
  customReport,
  documentedReport,
  familyViewReport,
  notesReport,
  placeUsageReport,
  sourceUsageReport,
  undocumentedReport,
} from "./groups";
import { mediaItemReport, mediaUsageReport, photoAlbumReport } from "./media";
import { outlineAncestorReport, outlineReport } from "./outlines";
import type { KindBuilder } from "./shared";

export type ReportPart = "notes" | "sources" | "media" | "changes" | "factTypes";

export interface ReportKind {
  key: string;
  label: string;
  category: string;
  requiresPrimary: boolean;
  parts: ReportPart[];
  description: string;
  build: KindBuilder;
  // The kind's own controls, by option key, in the order shown.
  controls: string[];
  // Whether the kind's divider is on while the option is unset.
  dividerDefault?: boolean;
}

export const CATEGORIES = [
  "Charts",
  "Genealogy Reports",
  "Person Reports",
  "Relationship Reports",
  "Place Reports",
  "Media Reports",
  "Source Reports",
  "Other",
  "Books",
] as const;

export const REPORT_KINDS: readonly ReportKind[] = [
  {
    key: "ahnentafel",
    label: "Ahnentafel Report",
    category: "Genealogy Reports",
    requiresPrimary: true,
    parts: ["factTypes"],
    description: "The primary person's ancestors numbered generation by generation: a father is twice his child's number, a mother twice plus one. Shown as a facts list with birth and death, or in sentences.",
    build: ahnentafelReport,
    controls: ["generations", "genealogyFormat", "includeNotes", "includeSources"],
  },
  {
    key: "descendants",
    label: "Descendant Report",
    category: "Genealogy Reports",
    requiresPrimary: true,
    parts: ["factTypes"],
    description: "The primary person's descendants, child by child and generation by generation. Shown as a facts list with birth and death, or in sentences with Register or NGS Quarterly numbers.",
    build: descendantsReport,
    controls: ["generations", "genealogyFormat", "numbering", "includeNotes", "includeSources"],
  },
  {
    key: "ldsOrdinances",
    label: "LDS Ordinances Report",
    category: "Genealogy Reports",
    requiresPrimary: false,
    parts: [],
    description: "Every LDS ordinance recorded for the included people and their couples, with date, place and status.",
    build: ldsOrdinancesReport,
    controls: ["scope"],
  },
  {
    key: "ldsSummary",
    label: "LDS Ordinance Summary",
    category: "Genealogy Reports",
    requiresPrimary: false,
    parts: [],
    description: "One line a person with the status of each LDS ordinance: baptism, confirmation, initiatory, endowment and the sealings.",
    build: ldsSummaryReport,
    controls: ["scope"],
  },
  {
    key: "timeline",
    label: "Timeline Report",
    category: "Person Reports",
    requiresPrimary: true,
    parts: [],
    description: "The events of the primary person's life and family in date order, with the year and age at each.",
    build: timelineReport,
    controls: ["divider"],
  },
  {
    key: "index",
    label: "Index of Individuals",
    category: "Person Reports",
    requiresPrimary: false,
    parts: [],
    description: "An alphabetical index of the people with birth, marriage and death dates and their spouses.",
    build: indexReport,
    controls: ["scope", "nameFilter", "divider"],
  },
  {
    key: "duplicates",
    label: "Exact Duplicates Report",
    category: "Person Reports",
    requiresPrimary: false,
    parts: [],
    description: "People entered twice with the same name, sex, birth and death, and facts repeated within one person or couple.",
    build: duplicatesReport,
    controls: ["scope"],
  },
  {
    key: "surname",
    label: "Surname Report",
    category: "Person Reports",
    requiresPrimary: false,
    parts: [],
    description: "Each surname with how many people bear it, men and women, and the years their facts span.",
    build: surnameReport,
    controls: ["scope", "sortByCount", "divider"],
  },
  {
    key: "tasks",
    label: "Task List",
    category: "Person Reports",
    requiresPrimary: false,
    parts: ["sources", "media"],
    description: "The tree's research tasks by priority and due date, with the person or record each is for.",
    build: tasksReport,
    controls: ["taskFor", "dueDate", "completed"],
    dividerDefault: true,
  },
  {
    key: "individuals",
    label: "List of Individuals Report",
    category: "Person Reports",
    requiresPrimary: false,
    parts: [],
    description: "A list of the people in one of five forms: an index, an index by reference numbers, birthdays, anniversaries or contacts.",
    build: individualsReport,
    controls: ["listType", "scope", "divider"],
  },
  {
    key: "kinship",
    label: "Kinship Report",
    category: "Relationship Reports",
    requiresPrimary: true,
    parts: [],
    description: "How each person is related to the primary person: by blood, by marriage or as a step relation, with the civil and canon degrees.",
    build: kinshipReport,
    controls: ["scope", "showUnrelated", "civilCanon", "divider", "showDeath", "allRelationships", "sortByKinship"],
  },
  {
    key: "marriage",
    label: "Marriage Report",
    category: "Relationship Reports",
    requiresPrimary: false,
    parts: [],
    description: "Every couple with husband, wife, marriage date and the kind of relationship.",
    build: marriageReport,
    controls: ["scope", "sortByWife", "divider"],
  },
  {
    key: "parentage",
    label: "Parentage Report",
    category: "Relationship Reports",
    requiresPrimary: false,
    parts: [],
    description: "Each person's parents and how each is related: biological, adopted, step, foster and others.",
    build: parentageReport,
    controls: ["scope", "divider"],
  },
  {
    key: "calendar",
    label: "Calendar",
    category: "Other",
    requiresPrimary: false,
    parts: [],
    description: "A calendar of the chosen year, a month a page, with the birthdays and wedding anniversaries on their days.",
    build: calendarReport,
    controls: ["scope", "calendarYear"],
  },
  {
    key: "changes",
    label: "Detailed Changes Report",
    category: "Other",
    requiresPrimary: false,
    parts: ["changes"],
    description: "The changes made to the tree between two dates, newest first.",
    build: changesReport,
    controls: ["changesFrom", "changesTo"],
  },
  {
    key: "custom",
    label: "Custom Report",
    category: "Person Reports",
    requiresPrimary: false,
    parts: ["notes"],
    description: "The facts you choose for each person, with their sources and notes if you like.",
    build: customReport,
    controls: ["scope", "nameFilter", "factTags", "includeNotes", "includeSources", "divider"],
  },
  {
    key: "notes",
    label: "Notes Report",
    category: "Person Reports",
    requiresPrimary: false,
    parts: ["notes", "sources", "media"],
    description: "Every note of the people, couples and facts, then the notes of sources, repositories and media, each under its record.",
    build: notesReport,
    controls: ["scope", "divider"],
  },
  {
    key: "familyView",
    label: "Family View Report",
    category: "Relationship Reports",
    requiresPrimary: true,
    parts: [],
    description: "The primary person with parents, partners and children, each with birth and death.",
    build: familyViewReport,
    controls: [],
  },
  {
    key: "mediaItem",
    label: "Media Item Report",
    category: "Media Reports",
    requiresPrimary: false,
    parts: ["media", "sources"],
    description: "One media item with its picture, file, date, description and the records that use it.",
    build: mediaItemReport,
    controls: ["scope", "mediaId"],
  },
  {
    key: "mediaUsage",
    label: "Media Usage Report",
    category: "Media Reports",
    requiresPrimary: false,
    parts: ["media", "sources"],
    description: "Every media item with its file and the records that use it.",
    build: mediaUsageReport,
    controls: ["scope", "divider"],
  },
  {
    key: "photoAlbum",
    label: "Photo Album",
    category: "Media Reports",
    requiresPrimary: true,
    parts: ["media", "sources"],
    description: "The pictures linked to the primary person, each with its caption, date and description.",
    build: photoAlbumReport,
    controls: [],
  },
  {
    key: "sourceUsage",
    label: "Source Usage Report",
    category: "Source Reports",
    requiresPrimary: false,
    parts: ["sources"],
    description: "Every source with its repository and the records that cite it.",
    build: sourceUsageReport,
    controls: ["scope", "divider"],
  },
  {
    key: "bibliography",
    label: "Bibliography",
    category: "Source Reports",
    requiresPrimary: false,
    parts: ["sources"],
    description: "The sources as bibliography entries, alphabetically or by source category.",
    build: bibliographyReport,
    controls: ["scope", "bibliographyStyle"],
  },
  {
    key: "outlineAncestor",
    label: "Outline Ancestor Report",
    category: "Genealogy Reports",
    requiresPrimary: true,
    parts: [],
    description: "The primary person's ancestors as an indented outline, one generation a step.",
    build: outlineAncestorReport,
    controls: ["generations", "indentChar", "generationNumbers", "includeFacts"],
  },
  {
    key: "person",
    label: "Individual Report",
    category: "Person Reports",
    requiresPrimary: true,
    parts: ["factTypes"],
    description: "Everything about the primary person: facts, sources, names, notes and family, as a list or in sentences.",
    build: individualReport,
    controls: ["genealogyFormat", "includeNotes", "includeSources"],
  },
  {
    key: "family",
    label: "Family Group Sheet",
    category: "Relationship Reports",
    requiresPrimary: true,
    parts: [],
    description: "The primary person, each partner and each family with its facts and children.",
    build: familyGroupSheet,
    controls: [],
  },
  {
    key: "outline",
    label: "Outline Descendant Report",
    category: "Relationship Reports",
    requiresPrimary: true,
    parts: [],
    description: "The primary person's descendants as an indented outline, with spouses and their facts if you like.",
    build: outlineReport,
    controls: ["generations", "indentChar", "startGeneration", "generationNumbers", "includeSpouses", "includeFacts", "includeYears"],
  },
  {
    key: "dataErrors",
    label: "Data Errors Report",
    category: "Person Reports",
    requiresPrimary: false,
    parts: [],
    description: "Names and dates that look wrong: titles in names, births after deaths, parents too young or too old, and more.",
    build: dataErrorsReport,
    controls: ["scope", "personErrors", "dateErrors", "preferredOnly", "includeClean", "divider"],
    dividerDefault: true,
  },
  {
    key: "documented",
    label: "Documented Facts",
    category: "Source Reports",
    requiresPrimary: false,
    parts: [],
    description: "Each person's facts that cite a source, with the sources and their quality.",
    build: documentedReport,
    controls: ["scope", "preferredOnly", "divider"],
  },
  {
    key: "undocumented",
    label: "Undocumented Facts",
    category: "Source Reports",
    requiresPrimary: false,
    parts: [],
    description: "Each person's facts that cite no source yet.",
    build: undocumentedReport,
    controls: ["scope", "preferredOnly", "divider"],
  },
  {
    key: "placeUsage",
    label: "Place Usage Report",
    category: "Place Reports",
    requiresPrimary: false,
    parts: [],
    description: "Every place with the people whose facts happened there.",
    build: placeUsageReport,
    controls: ["scope", "showFacts", "sortByCountry", "divider"],
  },
];

const KINDS = new Map(REPORT_KINDS.map((kind) => [kind.key, kind]));

export function reportKind(key: string): ReportKind | undefined {
  return KINDS.get(key);
}

// The first sentence of a description: up to the first ".", "!" or "?" before a space or the end.
export function firstSentence(text: string): string {
  const match = /^.*?[.!?](?=\s|$)/s.exec(text);
  return match ? match[0] : text;
}
