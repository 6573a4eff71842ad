// Ahnentafel and Descendant reports as facts lists: the primary person's ancestors by their
// ahnentafel numbers, or descendants depth first, with birth and death.
import { preferredFact, type ModelPerson, type PeopleModel } from "../reportModel";
import { factText, isFemale, isMale, table, type KindBuild, type KindContext } from "./shared";

export interface Numbered {
  number: number;
  person: ModelPerson;
}

// Father and mother of the preferred parent set, else of the first set.
export function parentsOf(model: PeopleModel, preferred: ReadonlyMap<number, number>, person: ModelPerson): { father?: ModelPerson; mother?: ModelPerson } {
  const coupleId = preferred.get(person.id) ?? person.parents[0]?.coupleId;
  const parents = person.parents.filter((kin) => kin.coupleId === coupleId).map((kin) => model.people.get(kin.id)!);
  const father = parents.find(isMale) ?? parents.find((parent) => !isFemale(parent));
  const mother = parents.find((parent) => parent !== father);
  return { father, mother };
}

export function preferredParents(context: KindContext): Map<number, number> {
  return new Map(context.data.preferred_parents.map((link) => [link.child_id, link.relationship_id]));
}

// Ancestors numbered 1 (the primary person), 2n and 2n + 1; a person met again along one line
// ends that line.
export function ahnentafelNumbers(context: KindContext, primary: ModelPerson, generations: number): Numbered[] {
  const preferred = preferredParents(context);
  const found: Numbered[] = [];
  const visit = (person: ModelPerson, number: number, line: Set<number>, generation: number) => {
    found.push({ number, person });
    if (generation >= generations) return;
    const { father, mother } = parentsOf(context.model, preferred, person);
    const nextLine = new Set(line).add(person.id);
    if (father && !nextLine.has(father.id)) visit(father, 2 * number, nextLine, generation + 1);
    if (mother && !nextLine.has(mother.id)) visit(mother, 2 * number + 1, nextLine, generation + 1);
  };
  visit(primary, 1, new Set(), 1);
  return found.sort((a, b) => a.number - b.number);
}

export function descendantOrder(context: KindContext, primary: ModelPerson, generations: number): Numbered[] {
  const found: Numbered[] = [];
  const visit = (person: ModelPerson, line: Set<number>, generation: number) => {
    found.push({ number: found.length + 1, person });
    if (generation >= generations) return;
    const nextLine = new Set(line).add(person.id);
    for (const kin of person.children) {
      const child = context.model.people.get(kin.id);
      if (child && !nextLine.has(child.id)) visit(child, nextLine, generation + 1);
    }
  };
  visit(primary, new Set(), 1);
  return found;
}

function factsTable(context: KindContext, numbered: Numbered[]): KindBuild {
  const rows = numbered.map(({ number, person }) => ({
    cells: [
      String(number),
      person.name,
      factText(preferredFact(person.facts, "BIRT"), context.prefs),
      factText(preferredFact(person.facts, "DEAT"), context.prefs),
    ],
    personId: person.id,
  }));
  return { blocks: [table([{ label: "#", width: "36px" }, { label: "Name", width: "2fr" }, { label: "Birth", width: "2fr" }, { label: "Death", width: "2fr" }], rows)] };
}

export const generationsOf = (context: KindContext) => Math.min(15, context.options.generations);

export function ahnentafelTable(context: KindContext): KindBuild {
  return factsTable(context, context.primary ? ahnentafelNumbers(context, context.primary, generationsOf(context)) : []);
}

export function descendantsTable(context: KindContext): KindBuild {
  return factsTable(context, context.primary ? descendantOrder(context, context.primary, generationsOf(context)) : []);
}
