// The Outline Descendant and Outline Ancestor reports: one indented line a person.
import { yearOf } from "../../format/dateDisplay";
import { preferredFact, type ModelPerson, type OutlineLine } from "../reportModel";
import { parentsOf, preferredParents } from "./lineage";
import { factText, joinedText, type KindBuild, type KindContext } from "./shared";

function prefix(context: KindContext, depth: number): string {
  const { indentChar, generationNumbers, startGeneration } = context.options;
  return indentChar.repeat(2 * depth) + (generationNumbers ? String(startGeneration + depth) : "");
}

function lifeYears(person: ModelPerson): string {
  const [born, died] = [yearOf(person.birth), yearOf(person.death)];
  return born === undefined && died === undefined ? "" : `(${born ?? ""}-${died ?? ""})`;
}

function factsPart(context: KindContext, entries: [string, ReturnType<typeof preferredFact>][]): string {
  return entries
    .map(([mark, fact]) => ({ mark, text: factText(fact, context.prefs) }))
    .filter((entry) => entry.text)
    .map((entry) => `${entry.mark}: ${entry.text}`)
    .join(", ");
}

function personText(context: KindContext, person: ModelPerson, marriage?: ReturnType<typeof preferredFact>): string {
  const { includeYears, includeFacts } = context.options;
  const facts =
    includeFacts && !person.masked
      ? factsPart(context, [
          ["b", preferredFact(person.facts, "BIRT")],
          ...(marriage ? ([["m", marriage]] as [string, typeof marriage][]) : []),
          ["d", preferredFact(person.facts, "DEAT")],
        ])
      : "";
  return joinedText(" ", person.name, includeYears ? lifeYears(person) : "", facts);
}

export function outlineReport(context: KindContext): KindBuild {
  const primary = context.primary;
  if (!primary) return { blocks: [] };
  const { generations, includeSpouses, indentChar } = context.options;
  const lines: OutlineLine[] = [];
  const written = new Set<number>();
  const visit = (person: ModelPerson, depth: number) => {
    if (written.has(person.id)) {
      lines.push({ prefix: prefix(context, depth), text: `${personText(context, person)} (see above)`, personId: person.id });
      return;
    }
    written.add(person.id);
    lines.push({ prefix: prefix(context, depth), text: personText(context, person), personId: person.id });
    const coupleIds = [...new Set([...person.spouses.map((kin) => kin.coupleId), ...person.children.map((kin) => kin.coupleId)])];
    for (const coupleId of coupleIds) {
      const spouseKin = person.spouses.find((kin) => kin.coupleId === coupleId);
      const spouse = spouseKin && context.model.people.get(spouseKin.id);
      if (includeSpouses && spouse) {
        const couple = context.model.couples.get(coupleId);
        const marriage = couple && !person.masked && !spouse.masked ? preferredFact(couple.facts, "MARR") : undefined;
        lines.push({ prefix: `${indentChar.repeat(2 * depth + 1)}+`, text: personText(context, spouse, marriage), personId: spouse.id });
      }
      if (depth + 1 >= generations) continue;
      for (const kin of person.children) {
        const child = kin.coupleId === coupleId ? context.model.people.get(kin.id) : undefined;
        if (child) visit(child, depth + 1);
      }
    }
  };
  visit(primary, 0);
  return { blocks: [{ type: "outline", lines }] };
}

export function outlineAncestorReport(context: KindContext): KindBuild {
  const primary = context.primary;
  if (!primary) return { blocks: [] };
  const generations = Math.min(15, context.options.generations);
  const preferred = preferredParents(context);
  const lines: OutlineLine[] = [];
  const visit = (person: ModelPerson, depth: number, line: Set<number>) => {
    const dates = context.options.includeFacts && !person.masked ? joinedText(" ", person.birth && `b: ${person.birth}`, person.death && `d: ${person.death}`) : "";
    lines.push({ prefix: prefix(context, depth), text: joinedText(" ", person.name, dates), personId: person.id });
    if (depth + 1 >= generations) return;
    const next = new Set(line).add(person.id);
    const { father, mother } = parentsOf(context.model, preferred, person);
    for (const parent of [father, mother]) if (parent && !next.has(parent.id)) visit(parent, depth + 1, next);
  };
  visit(primary, 0, new Set());
  return { blocks: [{ type: "outline", lines }] };
}
