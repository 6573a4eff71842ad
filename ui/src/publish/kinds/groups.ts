// The reports written as groups of lines: the Custom, Notes, Family View, Documented and
// Undocumented Facts, Place Usage, Bibliography and Source Usage reports.
import { citationText } from "../narrative";
import { compareText, factDate, preferredFact, sortPeople, type Group, type GroupLine, type ModelPerson } from "../reportModel";
import type { ReportFact, ReportSource } from "../reportData";
import { recordLabeler } from "./recordLabels";
import { citationsByFact, factName, factText, joinedText, type KindBuild, type KindContext } from "./shared";
import { visibleMedia } from "./media";

const groups = (list: Group[], divider = false): KindBuild => ({ blocks: [{ type: "groups", groups: list.map((group) => ({ ...group, divider: group.divider || divider })) }] });
const dividerOn = (context: KindContext) => context.options.divider ?? false;

export function customReport(context: KindContext): KindBuild {
  const { options } = context;
  const tags = new Set(options.factTags.split(",").map((tag) => tag.trim().toUpperCase()).filter(Boolean));
  const citations = citationsByFact(context.data);
  return groups(
    context.included.map((person) => {
      const lines: GroupLine[] = [];
      if (!person.masked) {
        for (const fact of person.facts) {
          if (tags.size > 0 && !tags.has(fact.tag.toUpperCase())) continue;
          lines.push({ indent: 0, label: `${factName(fact)}: `, text: joinedText(" — ", factText(fact, context.prefs), fact.description) });
          if (options.includeSources) {
            for (const citation of citations.get(fact.id) ?? []) lines.push({ indent: 12, label: "Source: ", text: citationText(citation) });
          }
        }
        if (options.includeNotes) {
          for (const note of person.record.notes ?? []) if (options.includePrivate || !note.private) lines.push({ indent: 0, label: "Note: ", text: note.text });
        }
      }
      return { heading: person.name, lines, divider: false };
    }),
    dividerOn(context),
  );
}

const RECORD_HEADINGS: Record<string, string> = { master_source: "Source", citation: "Source citation", repository: "Repository", media: "Media" };

export function notesReport(context: KindContext): KindBuild {
  const labeler = recordLabeler(context);
  const { includePrivate } = context.options;
  const list: Group[] = [];
  for (const note of context.data.notes ?? []) {
    if ((note.private && !includePrivate) || !note.target || !["person", "relationship", "fact"].includes(note.target.kind)) continue;
    const label = labeler.label(note.target.kind, note.target.id);
    if (label === null) continue;
    const category = (note.category ?? "").trim();
    list.push({ heading: label, lines: [{ indent: 0, ...(category ? { label: `${category}: ` } : {}), text: note.text }], divider: false });
  }
  const shownMedia = new Set(visibleMedia(context).map((item) => item.id));
  for (const note of context.data.record_notes ?? []) {
    if ((note.private || note.record_private) && !includePrivate) continue;
    const heading = RECORD_HEADINGS[note.target_kind];
    if (!heading) continue;
    const label = labeler.label(note.target_kind, note.target_id);
    if (label === null || (note.target_kind === "media" && !shownMedia.has(note.target_id))) continue;
    list.push({ heading: `${heading}: ${(note.label ?? "").trim() || label}`, lines: [{ indent: 0, text: note.text }], divider: false });
  }
  return groups(list, dividerOn(context));
}

function familyLine(context: KindContext, person: ModelPerson): GroupLine {
  const birth = factText(preferredFact(person.facts, "BIRT"), context.prefs);
  const death = factText(preferredFact(person.facts, "DEAT"), context.prefs);
  return { indent: 0, text: joinedText(" — ", person.name, birth && `b. ${birth}`, death && `d. ${death}`), personId: person.id };
}

export function familyViewReport(context: KindContext): KindBuild {
  const primary = context.primary;
  if (!primary) return { blocks: [] };
  const seen = new Set<number>();
  const people = (ids: number[]) =>
    ids.flatMap((id) => {
      const person = context.model.people.get(id);
      if (!person || seen.has(id)) return [];
      seen.add(id);
      return [familyLine(context, person)];
    });
  const ids = (list: { id: number }[]) => list.map((kin) => kin.id);
  const parents = people(ids(primary.parents));
  const self = people([primary.id]);
  return groups([
    { heading: "Parents", lines: parents, divider: false },
    { heading: "Primary person", lines: self, divider: false },
    { heading: "Partners", lines: people(ids(primary.spouses)), divider: false },
    { heading: "Children", lines: people(ids(primary.children)), divider: false },
  ]);
}

function factsShown(context: KindContext, person: ModelPerson): ReportFact[] {
  if (!context.options.preferredOnly) return person.facts;
  return person.facts.filter((fact) => preferredFact(person.facts, fact.tag) === fact);
}

function documentation(context: KindContext, documented: boolean): KindBuild {
  const citations = citationsByFact(context.data);
  const list: Group[] = [];
  for (const person of context.included) {
    if (person.masked) continue;
    const facts = factsShown(context, person).filter((fact) => (citations.get(fact.id)?.length ?? 0) > 0 === documented);
    if (facts.length === 0) continue;
    const lines: GroupLine[] = [];
    for (const fact of facts) {
      lines.push({ indent: 20, label: `${factName(fact)}:`, labelWidth: 70, text: joinedText(", ", factText(fact, context.prefs), fact.description) });
      if (!documented) continue;
      for (const citation of citations.get(fact.id) ?? []) {
        lines.push({ indent: 120, label: "Source:", text: citationText(citation) });
        lines.push({ indent: 120, label: "Quality:", quality: Math.min(4, Math.max(0, (citation.certainty ?? 0) + 1)) });
      }
    }
    list.push({ heading: person.listName, lines, divider: false });
  }
  return groups(list, dividerOn(context));
}

export const documentedReport = (context: KindContext) => documentation(context, true);
export const undocumentedReport = (context: KindContext) => documentation(context, false);

const SHORT_NAMES: Record<string, string> = { CHR: "Chr", MARR: "Marr" };

export function placeUsageReport(context: KindContext): KindBuild {
  const byPlace = new Map<string, Map<number, { person: ModelPerson; facts: ReportFact[] }>>();
  const add = (place: string, person: ModelPerson, fact: ReportFact) => {
    const people = byPlace.get(place) ?? new Map();
    byPlace.set(place, people);
    const entry = people.get(person.id) ?? { person, facts: [] };
    people.set(person.id, entry);
    if (!entry.facts.includes(fact)) entry.facts.push(fact);
  };
  const shown = (id: number) => {
    const person = context.model.people.get(id);
    return person && !person.masked && context.includedIds.has(id) ? person : undefined;
  };
  for (const person of context.included) {
    if (person.masked) continue;
    for (const fact of person.facts) if ((fact.place ?? "").trim()) add(fact.place!.trim(), person, fact);
  }
  for (const couple of context.model.couples.values()) {
    const partners = couple.partners.map(shown).filter((person): person is ModelPerson => person !== undefined);
    for (const fact of couple.facts) for (const person of partners) if ((fact.place ?? "").trim()) add(fact.place!.trim(), person, fact);
  }
  const key = (place: string) => (context.options.sortByCountry ? place.split(",").map((part) => part.trim()).reverse().join(", ") : place);
  const places = [...byPlace.keys()].sort((a, b) => compareText(key(a), key(b)));
  return groups(
    places.map((place) => {
      const lines: GroupLine[] = [];
      const entries = byPlace.get(place)!;
      for (const person of sortPeople([...entries.values()].map((entry) => entry.person))) {
        lines.push({ indent: 16, text: person.listName, personId: person.id });
        if (!context.options.showFacts) continue;
        for (const fact of entries.get(person.id)!.facts) {
          lines.push({ indent: 32, label: `${SHORT_NAMES[fact.tag] ?? factName(fact)}:`, labelWidth: 75, text: joinedText(", ", factDate(fact, context.prefs), fact.description) });
        }
      }
      return { heading: place, lines, divider: false };
    }),
    dividerOn(context),
  );
}

function labelledSources(context: KindContext): ReportSource[] {
  const labeler = recordLabeler(context);
  return (context.data.sources ?? []).filter((source) => labeler.label("master_source", source.id) !== null).sort((a, b) => compareText(a.title, b.title));
}

const CATEGORY_NAMES: Record<string, string> = {
  "vital-records": "Vital Records",
  census: "Census Records",
  newspapers: "Newspapers",
  compiled: "Compiled Sources",
  church: "Church Records",
  military: "Military Records",
  immigration: "Immigration and Travel Records",
  legal: "Court, Land and Probate Records",
  genetic: "DNA Tests",
  cemetery: "Cemetery Records",
  digital: "Digital Images and Databases",
  custom: "Custom Templates",
};
const OTHER_SOURCES = "Other Sources";

export function categoryName(category: string | null | undefined): string {
  const key = (category ?? "").trim();
  if (key === "") return OTHER_SOURCES;
  return CATEGORY_NAMES[key] ?? key.split(/[\s_-]+/).filter(Boolean).map((word) => word.charAt(0).toUpperCase() + word.slice(1)).join(" ");
}

export function bibliographyReport(context: KindContext): KindBuild {
  const sources = labelledSources(context);
  const text = (source: ReportSource) => source.bibliography.trim() || source.title;
  if (context.options.bibliographyStyle !== "category") {
    return groups(sources.map((source) => ({ heading: source.title, lines: [{ indent: 0, text: text(source) }], divider: false })));
  }
  const byCategory = new Map<string, string[]>();
  for (const source of sources) {
    const name = categoryName(source.category);
    byCategory.set(name, [...(byCategory.get(name) ?? []), text(source)]);
  }
  const names = [...byCategory.keys()].filter((name) => name !== OTHER_SOURCES).sort(compareText);
  if (byCategory.has(OTHER_SOURCES)) names.push(OTHER_SOURCES);
  return groups(names.map((name) => ({ heading: name, lines: byCategory.get(name)!.sort(compareText).map((entry) => ({ indent: 0, text: entry })), divider: false })));
}

export function sourceUsageReport(context: KindContext): KindBuild {
  const labeler = recordLabeler(context);
  return groups(
    labelledSources(context).map((source) => {
      const lines: GroupLine[] = [];
      if ((source.repository ?? "").trim()) lines.push({ indent: 0, label: "Repository: ", text: source.repository!.trim() });
      for (const link of source.links) {
        const label = labeler.label(link.kind, link.id);
        if (label !== null) lines.push({ indent: 0, label: "Citation: ", text: joinedText(", ", label, link.page) });
      }
      return { heading: source.title, lines, divider: false };
    }),
    dividerOn(context),
  );
}
