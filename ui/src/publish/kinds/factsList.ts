// The Individual Report and the Family Group Sheet as facts lists: a person's facts with their
// sources, names and notes, then their family; the sheet adds each partner and each family.
import { displayNameOf, factDate, preferredFact, preferredName, type Group, type GroupLine, type ModelCouple, type ModelPerson } from "../reportModel";
import { citationText } from "../narrative";
import { personNarrative } from "./narratives";
import { citationsByFact, factName, factText, joinedText, type KindBuild, type KindContext } from "./shared";

const SEXES: Record<string, string> = { M: "Male", F: "Female" };

function personLines(context: KindContext, person: ModelPerson, citations: ReturnType<typeof citationsByFact>): GroupLine[] {
  if (person.masked) return [];
  const lines: GroupLine[] = [{ indent: 0, label: "Sex: ", text: SEXES[person.sex.toUpperCase().charAt(0)] ?? "Unknown" }];
  for (const fact of person.facts) {
    lines.push({ indent: 0, label: `${factName(fact)}: `, text: joinedText(" - ", factDate(fact, context.prefs), fact.place, fact.description) });
    for (const citation of citations.get(fact.id) ?? []) lines.push({ indent: 12, label: "Source: ", text: citationText(citation) });
  }
  const automatic = !person.record.facts?.some((fact) => fact.tag === "REFN") && (person.record.auto_reference ?? "").trim();
  if (automatic) lines.push({ indent: 0, label: "Person ID: ", text: automatic });
  const names = person.record.names ?? [];
  const preferred = preferredName(person.record);
  const others = names.filter((name) => name !== preferred).map(displayNameOf).filter(Boolean);
  if (others.length > 0) lines.push({ indent: 0, label: "Also known as: ", text: others.join("; ") });
  for (const note of person.record.notes ?? []) {
    if (context.options.includePrivate || !note.private) lines.push({ indent: 0, label: "Note: ", text: note.text });
  }
  return lines;
}

const relativeLines = (context: KindContext, label: string, ids: number[]): GroupLine[] =>
  [...new Set(ids)].flatMap((id) => {
    const person = context.model.people.get(id);
    return person ? [{ indent: 0, label: `${label}: `, text: person.name, personId: id }] : [];
  });

function childLine(context: KindContext, child: ModelPerson): GroupLine {
  const birth = factText(preferredFact(child.facts, "BIRT"), context.prefs);
  const death = factText(preferredFact(child.facts, "DEAT"), context.prefs);
  return { indent: 0, label: "Child: ", text: joinedText(" - ", child.name, birth && `b. ${birth}`, death && `d. ${death}`), personId: child.id };
}

function familyGroup(context: KindContext, couple: ModelCouple, primary: ModelPerson): Group {
  const masked = couple.partners.some((id) => context.model.people.get(id)?.masked);
  const lines: GroupLine[] = masked
    ? []
    : couple.facts.map((fact) => ({ indent: 0, label: `${factName(fact)}: `, text: joinedText(" - ", factDate(fact, context.prefs), fact.place, fact.description) }));
  const reference = (couple.record.auto_reference ?? "").trim();
  if (reference && !couple.facts.some((fact) => fact.tag === "REFNU")) lines.push({ indent: 0, label: "Relationship ID: ", text: reference });
  for (const kin of primary.children) {
    const child = context.model.people.get(kin.id);
    if (child && kin.coupleId === couple.id && !lines.some((line) => line.personId === child.id)) lines.push(childLine(context, child));
  }
  return { heading: "Family", lines, divider: true };
}

function factsList(context: KindContext, sheet: boolean): KindBuild {
  const primary = context.primary;
  if (!primary) return { blocks: [] };
  const citations = citationsByFact(context.data);
  const lines = [...personLines(context, primary, citations), ...relativeLines(context, "Parent", primary.parents.map((kin) => kin.id))];
  if (!sheet) {
    lines.push(...relativeLines(context, "Partner", primary.spouses.map((kin) => kin.id)));
    lines.push(...relativeLines(context, "Child", primary.children.map((kin) => kin.id)));
  }
  const groups: Group[] = [{ heading: primary.name, lines, divider: true }];
  if (sheet) {
    for (const kin of primary.spouses) {
      const couple = context.model.couples.get(kin.coupleId);
      const partner = context.model.people.get(kin.id);
      if (!couple || !partner) continue;
      const partnerLines = [...personLines(context, partner, citations), ...relativeLines(context, "Parent", partner.parents.map((parent) => parent.id))];
      groups.push({ heading: `Partner: ${partner.name}`, lines: partnerLines, divider: true }, familyGroup(context, couple, primary));
    }
  }
  return { blocks: [{ type: "groups", groups }] };
}

export function individualReport(context: KindContext): KindBuild {
  return context.options.genealogyFormat === "narrative" ? personNarrative(context) : factsList(context, false);
}

export function familyGroupSheet(context: KindContext): KindBuild {
  return factsList(context, true);
}
