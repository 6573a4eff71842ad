// Every record of one person or one couple in one dialog: the facts with the editor of the
// chosen one, the notes, media, web links and tasks. Each change is saved as it is made.
import { COUPLE_STATUSES, COUPLE_TYPES } from "../format/relationshipCodes";
import { useState } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { AddFactDialog } from "../records/AddFactDialog";
import { FactsPanel, type FactSelection } from "../records/FactsPanel";
import { MediaAttachmentList } from "../records/MediaAttachmentList";
import { factName, personDisplayName, storedDateText, type Fact, type MediaRecord, type Note, type PersonRecord } from "../records/model";
import { RecordNotes } from "../records/NotesEditor";
import { openCount, useLinksAndTasks } from "../records/PersonAttachmentsPane";
import { RecordTabs } from "../records/RecordTabs";
import { RecordTasksPanel } from "../records/RecordTasksPanel";
import { WebLinksPanel } from "../records/WebLinksPanel";
import { displayDate } from "../format/dateDisplay";
import "./PeopleWorkspace.css";

export interface EditedRecord {
  kind: "person" | "relationship";
  id: number;
}

export interface EditRecordDialogProps {
  record: EditedRecord;
  revision: number;
  onClose: () => void;
  onChanged: () => void;
  onEvidence: (record: EditedRecord) => void;
}

export interface RelationshipDetail {
  relationship: { id: number; person1_id?: number | null; person2_id?: number | null };
  facts?: Fact[];
  notes?: Note[];
  couple_type?: string;
  couple_status?: string;
}

export { COUPLE_STATUSES, COUPLE_TYPES };

type Tab = "facts" | "notes" | "media" | "links" | "tasks";

// The record as the dialog edits it: its facts, notes and the person the fact editor stands on.
interface Edited {
  subject: string;
  facts: Fact[];
  notes: Note[];
  // For a couple, its first partner with the couple's facts, so the fact editor names a person.
  person: PersonRecord | null;
  partners: string[];
}

function useEdited(record: EditedRecord, version: number): { edited: Edited | null; couple: RelationshipDetail | null; error: string | null } {
  const isPerson = record.kind === "person";
  const person = useCommandQuery<PersonRecord>("get_person", { id: record.id }, version, isPerson);
  const couple = useCommandQuery<RelationshipDetail>("get_relationship", { id: record.id }, version, !isPerson);
  const first = couple.data?.relationship.person1_id ?? null;
  const second = couple.data?.relationship.person2_id ?? null;
  const partner1 = useCommandQuery<PersonRecord>("get_person", { id: first }, version, first !== null);
  const partner2 = useCommandQuery<PersonRecord>("get_person", { id: second }, version, second !== null);
  const error = person.error ?? couple.error ?? partner1.error ?? partner2.error;
  if (isPerson) {
    const data = person.data;
    const edited = data && { subject: personDisplayName(data), facts: (data.facts ?? []).filter((fact) => fact.owner.kind === "person"), notes: data.notes ?? [], person: data, partners: [] };
    return { edited, couple: null, error };
  }
  const detail = couple.data;
  if (!detail || (first !== null && !partner1.data) || (second !== null && !partner2.data)) return { edited: null, couple: detail, error };
  const names = [partner1.data, partner2.data].map((partner) => (partner ? personDisplayName(partner) : "[No Spouse Entered]"));
  const standIn = partner1.data ?? partner2.data;
  const facts = detail.facts ?? [];
  return {
    edited: { subject: names.join(" and "), facts, notes: detail.notes ?? [], person: standIn ? { ...standIn, facts } : null, partners: names.slice(1) },
    couple: detail,
    error,
  };
}

function FactRows({ label, facts, chosen, onChoose }: { label: string; facts: { key: FactSelection; fact?: Fact; name: string; date: string; place: string }[]; chosen: FactSelection | null; onChoose: (key: FactSelection) => void }) {
  const chosenKey = JSON.stringify(chosen);
  return (
    <>
      <tr className="edit-record-group">
        <th colSpan={7}>{label}</th>
      </tr>
      {facts.map((row) => {
        const key = JSON.stringify(row.key);
        return (
          <tr key={key} aria-selected={key === chosenKey} className={key === chosenKey ? "selected" : undefined}>
            <td>
              <button type="button" className="edit-record-fact" onClick={() => onChoose(row.key)}>
                {row.name}
              </button>
            </td>
            <td>{row.date}</td>
            <td>{row.place}</td>
            <td>{row.fact?.citation_count || ""}</td>
            <td>{row.fact?.media_count || ""}</td>
            <td>{row.fact?.note_count || ""}</td>
            <td>{row.fact?.preferred ? "✓" : ""}</td>
          </tr>
        );
      })}
    </>
  );
}

function FactsTab({ record, edited, revision, onChanged }: { record: EditedRecord; edited: Edited; revision: number; onChanged: () => void }) {
  const [chosen, setChosen] = useState<FactSelection | null>(null);
  const [adding, setAdding] = useState(false);
  const action = useCommandAction(onChanged);
  const isPerson = record.kind === "person";
  const chosenId = typeof chosen === "object" && chosen !== null ? chosen.fact : null;
  const chosenFact = edited.facts.find((fact) => fact.id === chosenId) ?? null;
  // A fact that went away leaves nothing chosen.
  const shown = chosenId !== null && !chosenFact ? null : chosen;
  const rows = edited.facts.map((fact) => ({ key: { fact: fact.id }, fact, name: factName(fact), date: displayDate(storedDateText(fact)), place: fact.place || fact.description || "" }));
  const remove = () => {
    if (!chosenFact || !globalThis.confirm(`Delete the ${factName(chosenFact)} fact? You can undo this with Ctrl+Z.`)) return;
    void action.run(() => invoke("delete_fact", { id: chosenFact.id }));
  };
  return (
    <div className="edit-record-facts">
      <div className="edit-record-list">
        <div className="edit-record-list-head">
          <h4>{`${edited.subject} - Events / Attributes`}</h4>
          <button type="button" aria-label="Add fact" title="Add fact" disabled={!edited.person} onClick={() => setAdding(true)}>
            ✚
          </button>
          <button type="button" aria-label="Delete fact" title="Delete fact" disabled={!chosenFact || action.busy} onClick={remove}>
            ✖
          </button>
        </div>
        <Notice error={action.error} onDismiss={action.clearError} />
        <table className="edit-record-table">
          <thead>
            <tr>
              <th>Fact</th>
              <th>Date</th>
              <th>Place / Description</th>
              <th>Sources</th>
              <th>Media</th>
              <th>Notes</th>
              <th>Preferred</th>
            </tr>
          </thead>
          <tbody>
            {isPerson && edited.person && (
              <FactRows
                label="Personal Information"
                chosen={shown}
                onChoose={setChosen}
                facts={[
                  { key: "name", name: "Name", date: "", place: edited.subject },
                  { key: "sex", name: "Sex", date: "", place: edited.person.sex ?? "Unknown" },
                ]}
              />
            )}
            <FactRows label={isPerson ? "Individual Facts" : "Shared Facts"} facts={rows} chosen={shown} onChoose={setChosen} />
          </tbody>
        </table>
        {!isPerson && rows.length === 0 && <p className="hint">No shared facts yet. Click ✚ to add a Marriage or another shared fact.</p>}
      </div>
      <div className="edit-record-editor">
        {shown !== null && edited.person ? (
          <FactsPanel
            person={edited.person}
            selection={shown}
            sharedWith={edited.partners}
            revision={revision}
            onChanged={onChanged}
            onDeleted={() => setChosen(null)}
            onSelectFact={(id) => setChosen({ fact: id })}
          />
        ) : (
          <div className="empty-state">
            <h4>{isPerson ? "Person facts" : "Relationship facts"}</h4>
            <p>Select a fact to edit it, or click ✚ to add one.</p>
          </div>
        )}
      </div>
      {adding && edited.person && (
        <AddFactDialog
          person={edited.person}
          coupleId={isPerson ? null : record.id}
          only={isPerson ? "individual" : "shared"}
          onClose={() => setAdding(false)}
          onAdded={(id) => {
            setAdding(false);
            setChosen({ fact: id });
            onChanged();
          }}
        />
      )}
    </div>
  );
}

// The couple's type and status, each saved as soon as it is chosen.
export function CoupleKind({ couple, disabled = false, onChanged }: { couple: RelationshipDetail; disabled?: boolean; onChanged: () => void }) {
  const action = useCommandAction(onChanged);
  const send = (change: { status: string | null; nature: string | null }) => void action.run(() => invoke("update_relationship", { id: couple.relationship.id, ...change, order1: null, order2: null }));
  const choice = (label: string, value: string | undefined, codes: readonly [string, string][], pick: (code: string) => void) => (
    <select aria-label={label} value={value ?? ""} disabled={disabled || action.busy} onChange={(event) => pick(event.currentTarget.value)}>
      {codes.map(([code, text]) => (
        <option key={code} value={code}>
          {text}
        </option>
      ))}
    </select>
  );
  return (
    <div className="edit-record-couple">
      <span>Relationship:</span>
      {choice("Relationship type", couple.couple_type, COUPLE_TYPES, (nature) => send({ status: null, nature }))}
      {choice("Relationship status", couple.couple_status, COUPLE_STATUSES, (status) => send({ status, nature: null }))}
      <Notice error={action.error} onDismiss={action.clearError} />
    </div>
  );
}

export function EditRecordDialog({ record, revision, onClose, onChanged }: EditRecordDialogProps) {
  const [tab, setTab] = useState<Tab>("facts");
  const [changes, setChanges] = useState(0);
  const version = revision + changes;
  const changed = () => {
    setChanges((count) => count + 1);
    onChanged();
  };
  const { edited, couple, error } = useEdited(record, version);
  const target = { kind: record.kind, id: record.id };
  const media = useCommandQuery<MediaRecord[]>("media_for", { target }, version);
  const { links, tasks } = useLinksAndTasks(target, version, true, true);
  const isPerson = record.kind === "person";
  const noun = isPerson ? "this person" : "this relationship";

  const body =
    edited === null ? null : tab === "facts" ? (
      <FactsTab record={record} edited={edited} revision={version} onChanged={changed} />
    ) : tab === "notes" ? (
      <RecordNotes notes={edited.notes} target={target} onChanged={changed} />
    ) : tab === "media" ? (
      <MediaAttachmentList target={target} title={isPerson ? "Person media" : "Relationship media"} noun={noun} revision={version} onChanged={changed} />
    ) : tab === "links" ? (
      <WebLinksPanel target={target} links={links.data ?? []} onChanged={changed} />
    ) : (
      <RecordTasksPanel target={target} tasks={tasks.data ?? []} onChanged={changed} targetLabel={edited.subject} currentPerson={isPerson ? edited.person : null} />
    );

  return (
    <DialogFrame
      title={isPerson ? "Edit Person" : "Edit Relationship"}
      size="wide"
      className="edit-record-dialog"
      onClose={onClose}
      footer={
        <>
          <span className="hint">Changes are saved as you make them. Undo with Ctrl+Z.</span>
          <button type="button" className="primary" onClick={onClose}>
            OK
          </button>
        </>
      }
    >
      {couple && <CoupleKind couple={couple} onChanged={changed} />}
      {edited && <p className="edit-record-subject">{edited.subject}</p>}
      <Notice error={error ?? media.error ?? links.error ?? tasks.error} />
      {edited && (
        <RecordTabs
          label={isPerson ? "Person records" : "Relationship records"}
          selected={tab}
          onSelect={setTab}
          tabs={[
            { key: "facts", label: `Facts ${edited.facts.length + (isPerson ? 2 : 0)}` },
            { key: "notes", label: `Notes ${edited.notes.length}` },
            { key: "media", label: `Media ${media.data?.length ?? 0}` },
            { key: "links", label: `Web Links ${links.data?.length ?? 0}` },
            { key: "tasks", label: `Tasks ${openCount(tasks.data)}` },
          ]}
        >
          {body}
        </RecordTabs>
      )}
    </DialogFrame>
  );
}
