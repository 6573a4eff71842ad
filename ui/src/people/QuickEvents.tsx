// The quick editor's events: one line per fact type the customised view lists, birth and death
// first, then each couple's under "With {spouse}". A type the person has no fact of shows its
// name alone, as a reminder of what is still to be found.
import { useCommandQuery } from "../backend/bridge";
import { displayDate } from "../format/dateDisplay";
import { factName, storedDateText, type Fact, type PersonRecord } from "../records/model";
import type { CoupleFacts } from "./coupleFacts";
import { indexName } from "./indexNames";
import { FIXED_FACTS, isFixedFact, useInfoPane, type InfoPane, type InfoPaneList } from "./infoPane";

export interface FactTypeClass {
  tag: string;
  name: string;
  class?: string | null;
}

const isIndividualType = (type: FactTypeClass) => (type.class ?? "").startsWith("person");

// The tags shown of one list: a fixed one, or a fact type of the tree of that list's class.
export function shownTags(pane: InfoPane, list: InfoPaneList, types: readonly FactTypeClass[]): string[] {
  return pane[list].filter((tag) => isFixedFact(tag) || types.some((type) => type.tag === tag && isIndividualType(type) === (list === "individual")));
}

// The customised lists (the default until they are read) and the tree's fact types.
export function useQuickEventTypes(revision: number): { pane: InfoPane; types: readonly FactTypeClass[]; error: string | null } {
  const info = useInfoPane(revision);
  const types = useCommandQuery<FactTypeClass[]>("list_fact_types", {}, revision);
  return { pane: info.pane ?? FIXED_FACTS, types: types.data ?? [], error: info.error ?? types.error };
}

function typeName(tag: string, types: readonly FactTypeClass[]): string {
  return types.find((type) => type.tag === tag)?.name || factName({ tag });
}

// The preferred fact of the tag among `facts`, else the first.
function factOf(facts: readonly Fact[], tag: string): Fact | undefined {
  const ofTag = facts.filter((fact) => fact.tag === tag);
  return ofTag.find((fact) => fact.preferred) ?? ofTag[0];
}

function EventLines({ tags, facts, types }: { tags: readonly string[]; facts: readonly Fact[]; types: readonly FactTypeClass[] }) {
  return (
    <dl className="quick-events-list">
      {tags.map((tag) => {
        const fact = factOf(facts, tag);
        const when = fact ? [displayDate(storedDateText(fact)), fact.place ?? ""].filter(Boolean).join(", ") : "";
        return (
          <div key={tag}>
            <dt>{typeName(tag, types)}</dt>
            <dd>{when}</dd>
          </div>
        );
      })}
    </dl>
  );
}

export interface QuickEventsView {
  pane: InfoPane;
  types: readonly FactTypeClass[];
  couples: CoupleFacts;
}

export function QuickEvents({ person, view: { pane, types, couples } }: { person: PersonRecord; view: QuickEventsView }) {
  const shared = shownTags(pane, "shared", types);
  return (
    <div className="quick-events" aria-label="Events">
      <EventLines tags={shownTags(pane, "individual", types)} facts={person.facts ?? []} types={types} />
      {(person.spouses ?? []).map((spouse) => {
        const heading = `With ${indexName(spouse.person.display_name ?? "", "given") || "(unnamed)"}`;
        const ofCouple = couples.get(spouse.relationship_id) ?? [];
        return (
          <section key={spouse.relationship_id} aria-label={heading}>
            <h4>{heading}</h4>
            <EventLines tags={shared} facts={ofCouple} types={types} />
          </section>
        );
      })}
    </div>
  );
}
