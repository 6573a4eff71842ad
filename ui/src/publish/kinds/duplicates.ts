// The Exact Duplicates Report: people alike in name, sex, birth and death, and facts repeated
// within one person or couple.
import type { ReportFact } from "../reportData";
import { preferredFact, type ModelPerson } from "../reportModel";
import { coupleLabel, factName, factText, includedCouples, joinedText, storedDate, table, type KindBuild, type KindContext } from "./shared";

const factKey = (fact: ReportFact | undefined) => (fact ? [storedDate(fact), fact.place ?? "", fact.description ?? ""].join("\u0001") : "");

function personKey(person: ModelPerson): string {
  const name = person.record.names?.find((entry) => entry.preferred) ?? person.record.names?.[0];
  return [person.prefix, person.given, person.surname, name?.suffix ?? "", person.name, person.sex, factKey(preferredFact(person.facts, "BIRT")), factKey(preferredFact(person.facts, "DEAT"))].join("\u0002");
}

const withId = (name: string, id: number) => `${name} (#${id})`;

function repeatedFacts(context: KindContext, owner: string, facts: ReportFact[]) {
  const first = new Map<string, ReportFact>();
  const rows = [];
  for (const fact of facts) {
    const key = [fact.tag, storedDate(fact), fact.place ?? "", fact.description ?? "", fact.status ?? ""].join("\u0001");
    const earlier = first.get(key);
    if (!earlier) {
      first.set(key, fact);
      continue;
    }
    const value = joinedText(" — ", factText(fact, context.prefs), fact.description, fact.status);
    rows.push({ cells: [owner, withId(factName(earlier), earlier.id), withId(factName(fact), fact.id), value] });
  }
  return rows;
}

export function duplicatesReport(context: KindContext): KindBuild {
  const firsts = new Map<string, ModelPerson>();
  const pairs = [];
  for (const person of context.included) {
    if (person.masked) continue;
    const key = personKey(person);
    const first = firsts.get(key);
    if (!first) {
      firsts.set(key, person);
      continue;
    }
    pairs.push({ cells: [withId(first.name, first.id), withId(person.name, person.id), person.birth, person.death], personId: person.id });
  }
  const factRows = context.included.filter((person) => !person.masked).flatMap((person) => repeatedFacts(context, person.name, person.facts));
  for (const couple of includedCouples(context)) {
    const label = coupleLabel(context, couple);
    if (label !== null) factRows.push(...repeatedFacts(context, label, couple.facts));
  }
  return {
    blocks: [table(["Person", "Duplicate", "Birth", "Death"], pairs), table(["Owner", "Fact", "Duplicate fact", "Value"], factRows)],
  };
}
