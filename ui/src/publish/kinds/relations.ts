// The Marriage and Parentage reports: couples and parents of the included people.
import { factDate, preferredFact, type ModelCouple, type ModelPerson } from "../reportModel";
import {
  coupleRelationLabel,
  dividerStyle,
  includedCouples,
  isFemale,
  isMale,
  parentNatureLabel,
  table,
  type KindBuild,
  type KindContext,
} from "./shared";

function partnersInOrder(context: KindContext, couple: ModelCouple): [ModelPerson | undefined, ModelPerson | undefined] {
  const people = context.model.people;
  const first = people.get(couple.record.person1_id ?? -1);
  const second = people.get(couple.record.person2_id ?? -1);
  return isFemale(first) || isMale(second) ? [second, first] : [first, second];
}

const collator = new Intl.Collator("en");

// A present partner sorts before a missing one.
function comparePartner(a: ModelPerson | undefined, b: ModelPerson | undefined): number {
  if (!a || !b) return (a ? 0 : 1) - (b ? 0 : 1);
  return collator.compare(a.listName, b.listName);
}

export function marriageReport(context: KindContext): KindBuild {
  const entries = includedCouples(context).map((couple) => {
    const [husband, wife] = partnersInOrder(context, couple);
    const masked = Boolean(husband?.masked || wife?.masked);
    const marriage = masked ? "" : factDate(preferredFact(couple.facts, "MARR"), context.prefs);
    const cells = [husband?.name ?? "", wife?.name ?? "", marriage, coupleRelationLabel(couple)];
    return { husband, wife, cells };
  });
  const [major, minor] = context.options.sortByWife ? (["wife", "husband"] as const) : (["husband", "wife"] as const);
  entries.sort(
    (a, b) => comparePartner(a[major], b[major]) || comparePartner(a[minor], b[minor]) || collator.compare(a.cells.join("\t"), b.cells.join("\t")),
  );
  const rows = entries.map((entry) => ({ cells: entry.cells }));
  return { blocks: [table(["Husband:", "Wife:", "Marriage Date:", "Relation:"], rows, { divider: dividerStyle(context, false) })] };
}

export function parentageReport(context: KindContext): KindBuild {
  const rows = context.included.map((person) => {
    const parents = person.parents
      .map((kin) => ({ kin, parent: context.model.people.get(kin.id)! }))
      .sort((a, b) => Number(isFemale(a.parent)) - Number(isFemale(b.parent)));
    return {
      cells: [person.name, parents.map(({ parent }) => parent.name).join("\n"), parents.map(({ kin }) => parentNatureLabel(kin.nature)).join("\n")],
      personId: person.id,
    };
  });
  return { blocks: [table(["Name", "Parents", "Relationship"], rows, { divider: dividerStyle(context, false) })] };
}
