// A citation's fields in the Sources workspace, each saved as the user leaves it changed: the
// source, the detail and text with their include flag, the web address with its own, and the
// reference note's wording. A source made from here becomes the citation's.
import { useState } from "react";
import { commandsSent, invoke } from "../backend/bridge";
import { repositoryLine, type CitationRow, type MasterSource, type Repository } from "../citations/model";
import { composedNote, noteCitation, withGuidance } from "../citations/referenceNote";
import { SourceEditorDialog } from "./SourceEditorDialog";
import { citationFields, citationInput, extraPayload, wordingChange, type CitationChange, type StoredExtra } from "./workspaceRules";

export interface CitationPaneProps {
  citation: CitationRow;
  // The `commandsSent` count when the request that brought `citation` went.
  citationSentAt: number;
  sources: readonly MasterSource[];
  repositories: readonly Repository[];
  // Runs an edit with the workspace's busy flag and error banner; true when it was done.
  edit: (work: () => Promise<unknown>) => Promise<boolean>;
  onSourceMoved: (sourceId: number) => void;
  // A source edited from the pane.
  onChanged: () => void;
}

// The note built from the source and the citation: its stored footnote completed, else the
// composed wording.
export function generatedNote(row: CitationRow, source: MasterSource | null, repository: Repository | null): string {
  const footnote = (row.footnote ?? "").trim();
  if (footnote !== "") return withGuidance(footnote, row.guidance ?? null, row.web_address ?? "", Boolean(row.include_web));
  return composedNote(noteCitation(row), source, repository);
}

type Draft = { detail?: string; text?: string; web?: string; wording?: string };

// Fields saved by one command, with the `commandsSent` count when its reply came.
type Saved = { fields: Partial<CitationRow>; sentAt: number };
type SavedGroups = { citation?: Saved; extra?: Saved };

// The row as the pane last saved it: the refreshed row may come only after the next change is
// made, and that change must build on the saved values rather than the older row's.
function savedOver(citation: CitationRow, citationSentAt: number, saved: SavedGroups): CitationRow {
  const unseen = (group?: Saved) => (group && citationSentAt <= group.sentAt ? group.fields : {});
  return { ...citation, ...unseen(saved.citation), ...unseen(saved.extra) };
}

export function CitationPane({ citation: shownRow, citationSentAt, sources, repositories, edit, onSourceMoved, onChanged }: CitationPaneProps) {
  const [draft, setDraft] = useState<Draft>({});
  const [saved, setSaved] = useState<SavedGroups>({});
  const citation = savedOver(shownRow, citationSentAt, saved);
  const [sourceDialog, setSourceDialog] = useState<{ source: MasterSource | null } | null>(null);
  const source = sources.find((item) => item.id === citation.master_source_id) ?? null;
  const repository = repositories.find((item) => item.id === source?.repository_id) ?? null;
  const generated = generatedNote(citation, source, repository);
  const stored = (citation.reference_note ?? "").trim() !== "" ? (citation.reference_note ?? "") : null;
  const detail = draft.detail ?? citation.page_number ?? "";
  const text = draft.text ?? citation.comment ?? "";
  const web = draft.web ?? citation.web_address ?? "";
  const wording = draft.wording ?? stored ?? generated;

  const commit = (group: keyof SavedGroups, fields: Partial<CitationRow>, send: () => Promise<unknown>) =>
    edit(async () => {
      await send();
      setSaved((old) => ({ ...old, [group]: { fields, sentAt: commandsSent() } }));
    });
  const saveCitation = (change: CitationChange) => {
    const fields = citationFields(citation, change);
    return commit("citation", fields, () =>
      invoke("save_citation", {
        id: citation.id,
        input: citationInput(citation, change),
        templateId: citation.template_id ?? null,
        fieldValues: citation.field_values ?? {},
      }),
    );
  };
  const moveTo = (id: number) => void saveCitation({ master_source_id: id }).then((done) => done && onSourceMoved(id));
  const saveExtra = (change: Partial<StoredExtra>) => {
    const extra = extraPayload(citation, change);
    return commit("extra", extra, () => invoke("save_citation_extra", { id: citation.id, extra }));
  };
  // Leaving a field: a changed value is saved, and the draft goes once it is.
  const left = async (key: keyof Draft, changed: boolean, save: () => Promise<boolean>) => {
    if (changed && !(await save())) return;
    setDraft((old) => ({ ...old, [key]: undefined }));
  };
  const leaveWording = () => {
    const change = wordingChange(wording, generated, stored);
    return left("wording", change !== undefined, () => saveExtra({ reference_note: change ?? null }));
  };
  const repositoryText = repository ? repositoryLine(repository) : "No repository is recorded for this source.";

  return (
    <section className="citation-pane" aria-label="Citation information">
      <label className="field">
        <span className="field-label">Source</span>
        <SourceSelect sources={sources} chosen={source} onChoose={moveTo} />
      </label>
      <div className="citation-pane-source-tools">
        <button type="button" onClick={() => setSourceDialog({ source: null })}>
          New source…
        </button>
        <button type="button" disabled={source === null} onClick={() => setSourceDialog({ source })}>
          Edit source…
        </button>
      </div>
      <p className="hint citation-pane-repository">
        <span className="field-label">Repository</span> {repositoryText}
      </p>
      <label className="field">
        <span className="field-label">Citation detail</span>
        <input
          type="text"
          value={detail}
          onChange={(event) => setDraft({ ...draft, detail: event.target.value })}
          onBlur={() => void left("detail", detail !== (citation.page_number ?? ""), () => saveCitation({ page_number: detail }))}
        />
      </label>
      <label className="field">
        <span className="field-label">Citation text</span>
        <textarea
          rows={3}
          value={text}
          onChange={(event) => setDraft({ ...draft, text: event.target.value })}
          onBlur={() => void left("text", text !== (citation.comment ?? ""), () => saveCitation({ comment: text }))}
        />
      </label>
      <label className="checkbox">
        <input
          type="checkbox"
          checked={Boolean(citation.include_comment)}
          onChange={(event) => void saveCitation({ include_comment: event.target.checked, page_number: detail, comment: text })}
        />
        Include in reference note
      </label>
      <label className="field">
        <span className="field-label">Web address</span>
        <input
          type="url"
          value={web}
          onChange={(event) => setDraft({ ...draft, web: event.target.value })}
          onKeyDown={(event) => event.key === "Enter" && event.currentTarget.blur()}
          onBlur={() => void left("web", web !== (citation.web_address ?? ""), () => saveExtra({ web_address: web.trim() || null }))}
        />
      </label>
      <label className="checkbox">
        <input
          type="checkbox"
          aria-label="Include web address in reference note"
          checked={Boolean(citation.include_web)}
          onChange={(event) => void saveExtra({ include_web: event.target.checked, web_address: web.trim() || null })}
        />
        Include in reference note
      </label>
      <div className="citation-pane-note">
        <span className="field-label">{stored !== null ? "Reference note (your wording)" : "Reference note"}</span>
        <p className="citation-note-text">{stored ?? generated}</p>
        {(stored ?? generated).trim() !== generated.trim() && (
          <p className="hint">
            Generated: <span className="citation-note-generated">{generated}</span>
          </p>
        )}
        {(citation.abbreviated ?? "").trim() !== "" && <p className="hint">Short: {citation.abbreviated}</p>}
      </div>
      <label className="field">
        <span className="field-label">Reference note wording</span>
        <textarea rows={3} value={wording} onChange={(event) => setDraft({ ...draft, wording: event.target.value })} onBlur={() => void leaveWording()} />
      </label>
      <button type="button" disabled={stored === null} onClick={() => void left("wording", true, () => saveExtra({ reference_note: null }))}>
        Reset
      </button>
      {sourceDialog && (
        <SourceEditorDialog
          source={sourceDialog.source}
          onClose={() => setSourceDialog(null)}
          onSaved={(id) => {
            setSourceDialog(null);
            if (sourceDialog.source === null) moveTo(id);
            else onChanged();
          }}
        />
      )}
    </section>
  );
}

// A tree may hold ten thousand sources: the select lists only the chosen one until it is
// reached (focused or pressed), so that showing a citation does not build every option.
function SourceSelect({ sources, chosen, onChoose }: { sources: readonly MasterSource[]; chosen: MasterSource | null; onChoose: (id: number) => void }) {
  const [reached, setReached] = useState(false);
  const listed = reached ? sources : chosen ? [chosen] : [];
  return (
    <select value={chosen?.id ?? ""} onFocus={() => setReached(true)} onPointerDown={() => setReached(true)} onChange={(event) => onChoose(Number(event.target.value))}>
      {listed.map((item) => (
        <option key={item.id} value={item.id}>
          {item.title}
        </option>
      ))}
    </select>
  );
}
