// The Kinship Report: how each included person is related to the primary person, with the civil
// and canon degrees of the nearest blood tie.
import { KinshipFinder, modelGraph } from "../kinship";
import { dividerStyle, table, type KindBuild, type KindContext } from "./shared";

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

export function kinshipReport(context: KindContext): KindBuild {
  const { options, primary } = context;
  const columns = ["Name:", "Birth Date:", ...(options.showDeath ? ["Death Date:"] : []), "Relationship:", ...(options.civilCanon ? ["Civil:", "Canon:"] : [])];
  const extra = { header: "grey" as const, divider: dividerStyle(context, false) };
  if (!primary) return { blocks: [table(columns, [], extra)] };
  const finder = new KinshipFinder(modelGraph(context.model), primary.id);
  const entries = context.included.flatMap((person) => {
    const kinship = finder.kinship(person.id, { all: options.allRelationships });
    if (kinship.terms.length === 0 && !options.showUnrelated) return [];
    const terms = kinship.terms.length > 0 ? kinship.terms.map(capitalised) : ["unrelated"];
    const cells = [
      person.name,
      person.birth,
      ...(options.showDeath ? [person.death] : []),
      terms.join("\n"),
      ...(options.civilCanon ? [kinship.civil?.toString() ?? "", kinship.canon?.toString() ?? ""] : []),
    ];
    return [{ distance: kinship.distance, row: { cells, personId: person.id } }];
  });
  // The included people come sorted by name; a stable sort keeps that order within a distance.
  if (options.sortByKinship) entries.sort((a, b) => (a.distance === b.distance ? 0 : a.distance < b.distance ? -1 : 1));
  return { blocks: [table(columns, entries.map((entry) => entry.row), extra)] };
}
