// The quick editor's events: one line per fact type the customised view lists, birth and death
// first, then each couple's under "With {spouse}". A type the person has no fact of shows its
// name alone, as a reminder of what is still to be found.
import { displayDate } from "../format/dateDisplay";
import { factName, storedDateText, type Fact, type PersonRecord } from "../records/model";
import type { CoupleFacts } from "./coupleFacts";
import { indexName } from "./indexNames";
import { shownTags, type FactTypeClass, type InfoPane } from "./infoPane";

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
