// Labels of the records that notes, media, sources and tasks link to; a record that cannot be
// labelled is left out of the report.
import type { ReportFact } from "../reportData";
import { coupleLabel, factName, factText, personLabel, type KindContext } from "./shared";

export interface RecordLabeler {
  label(kind: string, id: number): string | null;
  // Whether a linked person, relationship or fact belongs to the report's included people.
  included(kind: string, id: number): boolean;
}

function capitalised(kind: string): string {
  const words = kind.replace(/_/g, " ");
  return words.charAt(0).toUpperCase() + words.slice(1);
}

export function targetKindText(kind: string, id: number): string {
  return `${capitalised(kind)} #${id}`;
}

export function recordLabeler(context: KindContext): RecordLabeler {
  const factOwners = new Map<number, { fact: ReportFact; owner: () => string | null; included: () => boolean }>();
  const includedCouple = (partners: number[]) => partners.some((id) => context.includedIds.has(id));
  for (const person of context.model.people.values()) {
    for (const fact of person.facts) factOwners.set(fact.id, { fact, owner: () => personLabel(context, person.id), included: () => context.includedIds.has(person.id) });
  }
  for (const couple of context.model.couples.values()) {
    for (const fact of couple.facts) factOwners.set(fact.id, { fact, owner: () => coupleLabel(context, couple), included: () => includedCouple(couple.partners) });
  }
  // The records each citation cites, from the sources' links.
  const cited = new Map<number, { title: string; links: { kind: string; id: number }[] }>();
  for (const source of context.data.sources ?? []) {
    for (const link of source.links) {
      if (link.citation_id === null || link.citation_id === undefined) continue;
      const entry = cited.get(link.citation_id) ?? { title: source.title, links: [] };
      entry.links.push(link);
      cited.set(link.citation_id, entry);
    }
  }
  const scoped = context.options.scope !== "all";
  const sources = new Map((context.data.sources ?? []).map((source) => [source.id, source]));
  const media = new Map((context.data.media ?? []).map((item) => [item.id, item]));
  const labeler: RecordLabeler = {
    included(kind, id) {
      if (kind === "person") return context.includedIds.has(id);
      if (kind === "relationship") return includedCouple(context.model.couples.get(id)?.partners ?? []);
      return kind === "fact" && (factOwners.get(id)?.included() ?? false);
    },
    label(kind, id) {
      switch (kind) {
        case "person":
          return personLabel(context, id);
        case "relationship": {
          const couple = context.model.couples.get(id);
          return couple ? coupleLabel(context, couple) : null;
        }
        case "fact": {
          const entry = factOwners.get(id);
          const owner = entry?.owner();
          return entry && owner ? `${owner} — ${factName(entry.fact)}: ${factText(entry.fact, context.prefs)}` : null;
        }
        case "master_source": {
          const source = sources.get(id);
          if (!source) return null;
          if (source.links.length === 0) return scoped ? null : source.title;
          return source.links.some((link) => labeler.label(link.kind, link.id) !== null) ? source.title : null;
        }
        case "citation": {
          const entry = cited.get(id);
          if (!entry || entry.links.length === 0) return null;
          const labelled = entry.links.every((link) => labeler.label(link.kind, link.id) !== null);
          return labelled && entry.links.some((link) => labeler.included(link.kind, link.id)) ? entry.title : null;
        }
        case "media": {
          const item = media.get(id);
          if (!item || (item.private && !context.options.includePrivate)) return null;
          const caption = (item.caption ?? "").trim() || item.file_name;
          if (item.links.length === 0) return scoped ? null : caption;
          return item.links.some((link) => labeler.label(link.kind, link.id) !== null) ? caption : null;
        }
        case "repository":
          return scoped ? null : `Repository #${id}`;
        case "place":
          return scoped ? null : `Place #${id}`;
        default:
          return null;
      }
    },
  };
  return labeler;
}
