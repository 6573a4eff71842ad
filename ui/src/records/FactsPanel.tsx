// The panel that edits one chosen fact of a person, or shows the person's name, sex or
// automatic reference number, with the fact's options and what is attached to it.
import { useState } from "react";
import { FactCitationsPanel } from "../citations/FactCitationsPanel";
import { RecordLinksAndTasksContext } from "../sources/recordExtras";
import { failureText, invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import { DialogFrame } from "../controls/DialogFrame";
import { PopupMenu, type MenuEntry } from "../controls/PopupMenu";
import { useModernLook } from "../controls/look";
import { mediaDisplayName, usePreference } from "../prefs/settingsStore";
import { FactFields } from "./FactFields";
import { IdentityForm } from "./IdentityForm";
import { FactTabs } from "./PersonAttachmentsPane";
import { PersonPortrait } from "./PersonPortrait";
import { RecordLinksAndTasks } from "./RecordLinksAndTasks";
import { useRelationToHome } from "./relationToHome";
import { factName, lifeYear, personDisplayName, type Fact, type LinkTarget, type MediaRecord, type Note, type PersonRecord } from "./model";
import "./records.css";

export type FactSelection = { fact: number } | "name" | "sex" | "auto-reference";

export interface FactsPanelProps {
  person: PersonRecord;
  selection: FactSelection;
  // The others who share the chosen couple fact.
  sharedWith?: string[];
  revision: number;
  homePersonId?: number | null;
  onChanged: () => void;
  onDeleted: () => void;
  onSelectFact: (id: number) => void;
  readOnly?: boolean;
  // Opens the Sources workspace on the fact's citations.
  onOpenEvidence?: (target: LinkTarget) => void;
}

const REFERENCE_LABEL = "Reference number";

export function selectedFact(person: PersonRecord, selection: FactSelection): Fact | null {
  return typeof selection === "object" ? ((person.facts ?? []).find((fact) => fact.id === selection.fact) ?? null) : null;
}

// The couple of a couple fact, as the person's spouse entry.
function spouseOf(person: PersonRecord, fact: Fact | null) {
  if (fact?.owner.kind !== "relationship") return null;
  return (person.spouses ?? []).find((spouse) => spouse.relationship_id === fact.owner.id)?.person ?? null;
}

function LinkedToFact({ fact, revision }: { fact: Fact; revision: number }) {
  const [notesOn] = usePreference("general.factLinked.notes");
  const [mediaOn] = usePreference("general.factLinked.media");
  const showNotes = notesOn && (fact.note_count ?? 0) > 0;
  const showMedia = mediaOn && (fact.media_count ?? 0) > 0;
  const notes = useCommandQuery<Note[]>("fact_notes", { factId: fact.id }, revision, showNotes);
  const media = useCommandQuery<MediaRecord[]>("media_for", { target: { kind: "fact", id: fact.id } }, revision, showMedia);
  if (!showNotes && !showMedia) return null;
  return (
    <section className="fact-linked" aria-label="Linked to this fact">
      {showNotes && (
        <>
          <h4>Notes</h4>
          {(notes.data ?? []).map((note) => (
            <p key={note.id}>{note.text}</p>
          ))}
        </>
      )}
      {showMedia && (
        <>
          <h4>Media</h4>
          {(media.data ?? []).map((item) => (
            <p key={item.id}>{mediaDisplayName(item, false)}</p>
          ))}
        </>
      )}
    </section>
  );
}

function AutoReference({ person, onSelectFact }: { person: PersonRecord; onSelectFact: (id: number) => void }) {
  const [offered, setOffered] = useState(false);
  const action = useCommandAction();
  const number = person.auto_reference ?? "";
  const edit = async () => {
    const question = `Do you want to edit this automatic reference number? It becomes a manual ${REFERENCE_LABEL} that automatic numbering will no longer change.`;
    if (!globalThis.confirm(question)) return;
    const input = { owner: { kind: "person", id: person.id }, tag: "REFN", date_text: null, place: null, description: number, status: null, preferred: false, private: false };
    const id = await action.run(() => invoke<number>("add_fact", { input }));
    if (typeof id === "number") onSelectFact(id);
  };
  return (
    <div className="fact-auto-reference">
      <label className="fact-field">
        <span className="fact-field-caption">Number</span>
        <input type="text" readOnly value={number} onFocus={() => setOffered(true)} onClick={() => setOffered(true)} />
      </label>
      {offered && (
        <button type="button" onClick={() => void edit()}>
          Edit Reference Number
        </button>
      )}
      <Notice error={action.error} onDismiss={action.clearError} />
      <p className="hint">
        {`Automatic reference numbers cannot have sources, media or notes. Click the number and choose Edit Reference Number to make it a manual ${REFERENCE_LABEL} fact.`}
      </p>
    </div>
  );
}

function ClassicBanner({ person, homePersonId, revision }: { person: PersonRecord; homePersonId?: number | null; revision: number }) {
  const relation = useRelationToHome(person.id, homePersonId);
  const born = lifeYear(person, "BIRT");
  const died = lifeYear(person, "DEAT");
  return (
    <div className="facts-panel-banner">
      <PersonPortrait personId={person.id} sex={person.sex} width={70} revision={revision} />
      <div>
        <h3 className="facts-panel-person">{personDisplayName(person)}</h3>
        {(born !== undefined || died !== undefined) && <p className="facts-panel-years">{`${born ?? ""} – ${died ?? ""}`}</p>}
        {homePersonId === person.id && <p className="facts-panel-home">Home person</p>}
        {relation && (
          <p className="facts-panel-relation" title="Relationship to the home person">
            {relation}
          </p>
        )}
      </div>
    </div>
  );
}

export function FactsPanel({ person, selection, sharedWith, revision, homePersonId, onChanged, onDeleted, onSelectFact, readOnly, onOpenEvidence }: FactsPanelProps) {
  const modern = useModernLook();
  const [error, setError] = useState<string | null>(null);
  const [namesOpen, setNamesOpen] = useState(false);
  const fact = selectedFact(person, selection);
  const who = personDisplayName(person);
  const title = fact
    ? factName(fact)
    : selection === "auto-reference"
      ? REFERENCE_LABEL
      : selection === "sex"
        ? "Sex"
        : "Name";
  const shared = modern && fact?.owner.kind === "relationship" && sharedWith && sharedWith.length > 0 ? ` shared with ${sharedWith.join(", ")}` : "";
  const preferred = fact ? Boolean(fact.preferred) : selection === "name";

  const citations = (shown: Fact) => (
    <RecordLinksAndTasksContext.Provider value={RecordLinksAndTasks}>
      <FactCitationsPanel
        key={shown.id}
        target={{ kind: "fact", id: shown.id }}
        label={title}
        subject={who}
        revision={revision}
        onChanged={onChanged}
        onOpenInSources={onOpenEvidence}
      />
    </RecordLinksAndTasksContext.Provider>
  );

  const act = (work: () => Promise<unknown>, after?: () => void) => {
    setError(null);
    work().then(
      () => {
        onChanged();
        after?.();
      },
      (failure) => setError(failureText(failure)),
    );
  };

  const entries: MenuEntry[] = fact
    ? [
        { label: "Preferred", checked: Boolean(fact.preferred), disabled: Boolean(fact.preferred) || readOnly, action: () => act(() => invoke("set_preferred_fact", { id: fact.id })) },
        {
          label: "Private",
          checked: Boolean(fact.private),
          disabled: readOnly,
          action: () =>
            act(() =>
              invoke("update_fact", {
                id: fact.id,
                preserveDate: true,
                input: { owner: fact.owner, tag: fact.tag, date_text: null, place: fact.place ?? null, description: fact.description ?? null, status: fact.status ?? null, private: !fact.private },
              }),
            ),
        },
        "separator",
        {
          label: "Delete Fact",
          disabled: readOnly,
          action: () => {
            if (globalThis.confirm(`Delete the ${factName(fact)} fact? You can undo this with Ctrl+Z.`)) act(() => invoke("delete_fact", { id: fact.id }), onDeleted);
          },
        },
      ]
    : selection === "name" || selection === "sex"
      ? [{ label: "Alternate Names and Privacy…", action: () => setNamesOpen(true) }]
      : [];

  return (
    <section className="facts-panel" aria-label={`${title} fact`}>
      {!modern && <ClassicBanner person={person} homePersonId={homePersonId} revision={revision} />}
      <div className="facts-panel-head">
        <h3 className="facts-panel-title">{`${title}${shared}`}</h3>
        {(fact || selection === "name") && (
          <span className="fact-marker" title={preferred ? `This is the preferred ${title} fact for ${who}.` : undefined}>
            {preferred ? (modern ? "preferred" : "✓") : modern ? "alternate" : ""}
          </span>
        )}
        {modern && fact?.private && <span className="fact-marker">private</span>}
        {entries.length > 0 && (
          <PopupMenu content={modern ? "Options" : "Options ▾"} tooltip={`${title} options`} ariaLabel={`${title} options`} entries={entries} align="right" />
        )}
      </div>
      <Notice error={error} onDismiss={() => setError(null)} />
      {fact ? (
        <>
          <FactFields
            key={fact.id}
            fact={fact}
            owner={fact.owner}
            tag={fact.tag}
            person={person}
            spouse={spouseOf(person, fact)}
            onChange={onChanged}
            disabled={readOnly}
          />
          <LinkedToFact fact={fact} revision={revision} />
          {modern && citations(fact)}
          <FactTabs fact={fact} person={person} revision={revision} onChanged={onChanged} sources={modern ? undefined : citations(fact)} />
        </>
      ) : selection === "auto-reference" ? (
        <AutoReference person={person} onSelectFact={onSelectFact} />
      ) : (
        (selection === "name" || selection === "sex") && <IdentityForm key={person.id} person={person} onSaved={onChanged} disabled={readOnly} />
      )}
      {namesOpen && (
        <DialogFrame title="Names and privacy" onClose={() => setNamesOpen(false)}>
          <IdentityForm key={person.id} person={person} onSaved={onChanged} disabled={readOnly} />
        </DialogFrame>
      )}
    </section>
  );
}
