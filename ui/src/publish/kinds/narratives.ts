// The narrative forms of the Individual, Ahnentafel and Descendant reports: each person's
// sentences and notes, their children by partner, and the endnotes.
import { childSummary, Endnotes, parentsSentence, personNotes, personSentences, romanNumeral, type NarrativeInputs } from "../narrative";
import type { Group, GroupLine, ModelPerson } from "../reportModel";
import { ahnentafelNumbers } from "./lineage";
import { citationsByFact, type KindBuild, type KindContext } from "./shared";

export function narrativeInputs(context: KindContext): NarrativeInputs {
  const formats = new Map<string, string>();
  const typeNames = new Map<string, string>();
  for (const type of context.data.factTypes ?? []) {
    if (type.sentence_format) formats.set(type.tag, type.sentence_format);
    if (type.name.trim()) typeNames.set(type.tag, type.name.trim());
  }
  return {
    model: context.model,
    prefs: context.prefs,
    includePrivate: context.options.includePrivate,
    citations: citationsByFact(context.data),
    formats,
    typeNames,
    endnotes: context.options.includeSources ? new Endnotes() : null,
  };
}

// The sentences as one paragraph, then the notes: a masked person's entry is the name alone.
function storyLines(inputs: NarrativeInputs, context: KindContext, person: ModelPerson, label: string, withParents: boolean): GroupLine[] {
  const sentences = personSentences(inputs, person);
  const parents = withParents ? parentsSentence(inputs, person) : null;
  const story = [...sentences, ...(parents ? [parents] : [])].join(" ");
  const lines: GroupLine[] = [{ indent: 0, label, text: story || person.name, personId: person.id }];
  if (context.options.includeNotes) for (const note of personNotes(inputs, person)) lines.push({ indent: 20, text: note });
  return lines;
}

interface Brood {
  partner: ModelPerson | undefined;
  children: ModelPerson[];
}

// The person's children grouped by the couple they came from, in the order first met.
function broods(context: KindContext, person: ModelPerson): Brood[] {
  const byCouple = new Map<number, Brood>();
  for (const kin of person.children) {
    const child = context.model.people.get(kin.id);
    if (!child) continue;
    let brood = byCouple.get(kin.coupleId);
    if (!brood) {
      const partnerId = context.model.couples.get(kin.coupleId)?.partners.find((id) => id !== person.id);
      brood = { partner: partnerId === undefined ? undefined : context.model.people.get(partnerId), children: [] };
      byCouple.set(kin.coupleId, brood);
    }
    if (!brood.children.includes(child)) brood.children.push(child);
  }
  return [...byCouple.values()];
}

function broodHeading(person: ModelPerson, brood: Brood, indent: number): GroupLine {
  const word = brood.children.length === 1 ? "Child" : "Children";
  return { indent, text: `${word} of ${person.name}${brood.partner ? ` and ${brood.partner.name}` : ""}:` };
}

function withEndnotes(groups: Group[], inputs: NarrativeInputs): KindBuild {
  const endnotes = inputs.endnotes?.group();
  return { blocks: [{ type: "groups", groups: endnotes ? [...groups, endnotes] : groups }] };
}

export function personNarrative(context: KindContext): KindBuild {
  const primary = context.primary;
  if (!primary) return { blocks: [] };
  const inputs = narrativeInputs(context);
  const lines = storyLines(inputs, context, primary, "", true);
  for (const brood of broods(context, primary)) {
    lines.push(broodHeading(primary, brood, 0));
    brood.children.forEach((child, index) => lines.push({ indent: 20, label: `${romanNumeral(index + 1)}. `, text: childSummary(child, context.prefs), personId: child.id }));
  }
  return withEndnotes([{ heading: primary.name, lines, divider: false }], inputs);
}

const generationOf = (number: number) => number.toString(2).length;

export function ahnentafelNarrative(context: KindContext, generations: number): KindBuild {
  const primary = context.primary;
  if (!primary) return { blocks: [] };
  const inputs = narrativeInputs(context);
  const groups: Group[] = [];
  for (const { number, person } of ahnentafelNumbers(context, primary, generations)) {
    const heading = `Generation ${generationOf(number)}`;
    if (groups.at(-1)?.heading !== heading) groups.push({ heading, lines: [], divider: false });
    groups.at(-1)!.lines.push(...storyLines(inputs, context, person, `${number}. `, false));
  }
  return withEndnotes(groups, inputs);
}

// Breadth first from the primary person (1). A child is numbered when continued in the next
// generation (it has children and has not been written) or, in NGS Quarterly numbering, always.
export function descendantsNarrative(context: KindContext, generations: number): KindBuild {
  const primary = context.primary;
  if (!primary) return { blocks: [] };
  const inputs = narrativeInputs(context);
  const ngs = context.options.numbering === "ngs";
  const numbers = new Map<number, number>([[primary.id, 1]]);
  let next = 2;
  const groups: Group[] = [];
  let generation: ModelPerson[] = [primary];
  for (let depth = 1; depth <= generations && generation.length > 0; depth += 1) {
    const group: Group = { heading: `Generation ${depth}`, lines: [], divider: false };
    const continued: ModelPerson[] = [];
    for (const person of generation) {
      group.lines.push(...storyLines(inputs, context, person, `${numbers.get(person.id)}. `, false));
      for (const brood of broods(context, person)) {
        group.lines.push(broodHeading(person, brood, 20));
        brood.children.forEach((child, index) => {
          const known = numbers.get(child.id);
          const goesOn = known === undefined && depth < generations && child.children.length > 0;
          if (known === undefined && (goesOn || ngs)) numbers.set(child.id, next++);
          const number = numbers.get(child.id);
          if (goesOn) continued.push(child);
          const label = `${goesOn ? "+ " : ""}${number !== undefined ? `${number} ` : ""}${romanNumeral(index + 1)}. `;
          const seeAlso = known !== undefined ? ` (see ${known})` : "";
          group.lines.push({ indent: 40, label, text: childSummary(child, context.prefs) + seeAlso, personId: child.id });
        });
      }
    }
    groups.push(group);
    generation = continued;
  }
  return withEndnotes(groups, inputs);
}
