// Beside the list of people: the chosen person's facts, the panel of the chosen one with
// "Add fact", and what is attached to the person; or the person's timeline; in the classic look
// their relationships; or, where the workspace gives one, the person's page, whose "Edit" leads
// back to the facts.
import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { useModernLook } from "../controls/look";
import { AddFactDialog } from "../records/AddFactDialog";
import { FactsPanel, selectedFact, type FactSelection } from "../records/FactsPanel";
import { factSummary, personDisplayName, type PersonRecord } from "../records/model";
import { PersonAttachmentsPane } from "../records/PersonAttachmentsPane";
import { PersonTimeline } from "../records/PersonTimeline";
import { RecordTabs } from "../records/RecordTabs";
import { ParentLinksPanel } from "./ParentLinksPanel";

export type PersonTab = "facts" | "timeline" | "relationships" | "profile";

// One key per entry: a fact by its id, the others by their name.
const selectionKey = (selection: FactSelection) => (typeof selection === "object" ? selection.fact : selection);

// Escape leaves the editing of a person's page unless something inside used it already: a
// field putting back its text, a menu closing, a dialog opened from a fact.
function leaveOnEscape(leave: () => void) {
  return (event: KeyboardEvent<HTMLElement>) => {
    if (event.key !== "Escape" || event.defaultPrevented || (event.target as Element).closest("dialog")) return;
    event.preventDefault();
    leave();
  };
}

export function PersonFacts({
  person,
  revision,
  homePersonId,
  onChanged,
  onOpenEvidence,
  profile,
  page,
  onPage,
  readOnly = false,
}: {
  person: PersonRecord;
  revision: number;
  homePersonId: number | null;
  profile?: (edit: () => void) => ReactNode;
  // The tab shown, kept by the workspace so that it outlives the person shown.
  page: PersonTab;
  onPage: (page: PersonTab) => void;
  readOnly?: boolean;
  onChanged: () => void;
  onOpenEvidence?: (record: { kind: string; id: number }) => void;
}) {
  const modern = useModernLook();
  const [selection, setSelection] = useState<FactSelection>("name");
  const [adding, setAdding] = useState(false);
  const setPage = onPage;
  // "Edit" goes away as the editors come: the focus goes to "Done", where Escape is heard too.
  const done = useRef<HTMLButtonElement>(null);
  const editAsked = useRef(false);
  const edit = () => {
    editAsked.current = true;
    setPage("facts");
  };
  useEffect(() => {
    if (!editAsked.current || !done.current) return;
    editAsked.current = false;
    done.current.focus();
  });
  // A page of one look (the modern profile, the classic relationships) falls back to the facts
  // elsewhere.
  const offered = page === "profile" ? Boolean(profile) : page !== "relationships" || !modern;
  const shownPage = offered ? page : "facts";
  useEffect(() => setSelection("name"), [person.id]);
  // A fact that went away (deleted, undone) leaves the panel on the name.
  const missing = typeof selection === "object" && selectedFact(person, selection) === null;
  const shown: FactSelection = missing ? "name" : selection;
  const couple = person.spouses?.[0]?.relationship_id ?? null;
  const fact = selectedFact(person, shown);
  const sharedWith =
    fact?.owner.kind === "relationship"
      ? (person.spouses ?? []).filter((spouse) => spouse.relationship_id === fact.owner.id).map((spouse) => spouse.person.display_name ?? "")
      : undefined;

  const entries: { key: FactSelection; label: string }[] = [
    { key: "name", label: `Name  ${personDisplayName(person)}` },
    { key: "sex", label: `Sex  ${person.sex ?? "Unknown"}` },
    ...(person.facts ?? []).map((item) => ({
      key: { fact: item.id },
      label: factSummary(item, "  "),
    })),
    ...(person.auto_reference ? [{ key: "auto-reference" as const, label: `Reference number  ${person.auto_reference}` }] : []),
  ];

  const facts = (
    <div className="person-facts-editors" onKeyDown={profile ? leaveOnEscape(() => setPage("profile")) : undefined}>
      {profile && (
        <div className="person-editing">
          <span>Editing</span>
          <button type="button" ref={done} className={modern ? "m-button" : undefined} onClick={() => setPage("profile")}>
            Done
          </button>
        </div>
      )}
      <div className="person-facts-list" role="group" aria-label="Facts">
        {entries.map((entry) => (
          <button
            key={selectionKey(entry.key)}
            type="button"
            className="person-fact-entry"
            aria-pressed={selectionKey(entry.key) === selectionKey(shown)}
            onClick={() => setSelection(entry.key)}
          >
            {entry.label}
          </button>
        ))}
        <button type="button" className={modern ? "m-button" : undefined} onClick={() => setAdding(true)}>
          Add fact
        </button>
      </div>
      <FactsPanel
        person={person}
        selection={shown}
        sharedWith={sharedWith}
        revision={revision}
        homePersonId={homePersonId}
        onChanged={onChanged}
        onDeleted={() => setSelection("name")}
        onSelectFact={(id) => setSelection({ fact: id })}
        onOpenEvidence={onOpenEvidence}
      />
      <PersonAttachmentsPane person={person} revision={revision} onChanged={onChanged} />
    </div>
  );

  return (
    <div className="person-facts">
      <RecordTabs
        label="Person page"
        selected={shownPage}
        onSelect={setPage}
        tabs={[
          { key: "facts", label: "Facts" },
          { key: "timeline", label: "Timeline" },
          ...(modern ? [] : [{ key: "relationships" as const, label: "Relationships" }]),
          ...(profile ? [{ key: "profile" as const, label: "Profile" }] : []),
        ]}
      >
        <div className="person-page">
          {shownPage === "profile" && profile ? (
            profile(edit)
          ) : shownPage === "timeline" ? (
            <PersonTimeline person={person} revision={revision} />
          ) : shownPage === "relationships" ? (
            <ParentLinksPanel person={person} revision={revision} readOnly={readOnly} onChanged={onChanged} />
          ) : (
            facts
          )}
        </div>
      </RecordTabs>
      {adding && (
        <AddFactDialog
          person={person}
          coupleId={couple}
          onClose={() => setAdding(false)}
          onAdded={(id) => {
            setAdding(false);
            setSelection({ fact: id });
            onChanged();
          }}
        />
      )}
    </div>
  );
}
