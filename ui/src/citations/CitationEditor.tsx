// The dialog that writes or edits one citation: a guided entry that composes the reference note
// as the user types, the plain source form, the editable note and the template's fields.
import { useMemo, useState, type ReactNode } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Field } from "../controls/Field";
import { Notice } from "../controls/Notice";
import { SubNav } from "../controls/SubNav";
import { useModernLook } from "../controls/look";
import { countPhrase } from "../format/counts";
import { localToday } from "../format/dayText";
import { ReusableSourceDialog } from "../sources/ReusableSourceDialog";
import { SourceEditorDialog } from "../sources/SourceEditorDialog";
import { effectiveValues, missingFields, perCitationField, reminders, saveProblem, ALL_PRESENT, type Values } from "./editorRules";
import {
  EMPTY_GUIDANCE,
  repositoryLine,
  type CitationRow,
  type FormattedCitation,
  type Guidance,
  type LinkTarget,
  type MasterSource,
  type Repository,
  type SourceTemplate,
  type SourceTemplateState,
  type TemplateField,
} from "./model";
import { composedNote, CONSULTED_KINDS, withGuidance } from "./referenceNote";
import "./citations.css";

export interface CitationEditorProps {
  title: string;
  citation: CitationRow | null;
  sourceId?: number | null;
  // What a new citation is attached to.
  target: LinkTarget | null;
  onClose: () => void;
  onSaved: (id: number) => void;
}

type Tab = "guided" | "source" | "note" | "template";
type SourceDialog = { kind: "reusable" } | { kind: "edit"; source: MasterSource | null } | null;

const TABS: { id: Tab; label: string }[] = [
  { id: "guided", label: "Guided entry" },
  { id: "source", label: "Source" },
  { id: "note", label: "Reference Note" },
  { id: "template", label: "Template" },
];

const required = (field: TemplateField) => `${field.label}${field.required ? " *" : ""}`;

// The start values of the editor's state, from the citation being edited or for a new one.
function startState(citation: CitationRow | null, sourceId: number | null | undefined) {
  return {
    tab: (citation === null || citation.guidance ? "guided" : "source") as Tab,
    guidance: citation ? (citation.guidance ?? null) : EMPTY_GUIDANCE,
    sourceId: citation?.master_source_id ?? sourceId ?? null,
    detail: citation?.page_number ?? "",
    text: citation?.comment ?? "",
    includeComment: Boolean(citation?.include_comment),
    web: citation?.web_address ?? citation?.field_values?.url ?? "",
    includeWeb: citation ? Boolean(citation.include_web) : true,
    override: citation?.reference_note ?? null,
    own: { ...(citation?.field_values ?? {}) } as Values,
  };
}

export function CitationEditor({ title, citation, sourceId: givenSource, target, onClose, onSaved }: CitationEditorProps) {
  const modern = useModernLook();
  const [state, setState] = useState(() => startState(citation, givenSource));
  const [lists, setLists] = useState(0);
  const [preview, setPreview] = useState(0);
  const [dialog, setDialog] = useState<SourceDialog>(null);
  const [webOpen, setWebOpen] = useState<boolean | null>(null);
  const action = useCommandAction();
  const set = (change: Partial<typeof state>) => setState((old) => ({ ...old, ...change }));
  const guide = (change: Partial<Guidance>) => setState((old) => ({ ...old, guidance: { ...(old.guidance ?? EMPTY_GUIDANCE), ...change } }));
  const { tab, guidance, sourceId, detail, text, includeComment, web, includeWeb, override, own } = state;

  const sources = useCommandQuery<MasterSource[]>("list_master_sources", {}, lists);
  const repositories = useCommandQuery<Repository[]>("list_repositories", {}, lists);
  const templates = useCommandQuery<SourceTemplate[]>("list_source_templates", {}, lists);
  const templateState = useCommandQuery<SourceTemplateState>("get_source_template", { sourceId }, lists, sourceId !== null);
  const source = sources.data?.find((item) => item.id === sourceId) ?? null;
  const repository = repositories.data?.find((item) => item.id === source?.repository_id) ?? null;
  const templateId = templateState.data?.template_id ?? null;
  const template = templates.data?.find((item) => item.id === templateId) ?? null;
  const loaded =
    source !== null &&
    repositories.data !== null &&
    templates.data !== null &&
    templateState.data !== null &&
    !templateState.error &&
    (templateId === null || template !== null);

  const effective = effectiveValues({ template, own, shared: templateState.data?.field_values ?? {}, source, repository, detail, text, webAddress: web });
  const missing = missingFields(template, effective);
  const formatted = useCommandQuery<FormattedCitation>(
    "format_citation",
    { templateId, fieldValues: effective },
    preview,
    template !== null && loaded && missing.length === 0,
  );
  const generated = template
    ? formatted.data
      ? withGuidance(formatted.data.full || formatted.data.bibliography, guidance, web, includeWeb)
      : ""
    : composedNote({ page: detail, comment: text, includeComment, webAddress: web, includeWeb, guidance }, source, repository);
  const note = override ?? generated;
  const previewError =
    missing.length > 0
      ? `Complete template fields: ${missing.join(", ")}. Shared fields are edited with Edit source.`
      : template
        ? (formatted.error ?? (formatted.data ? null : "Generating template preview…"))
        : null;
  const problem = saveProblem({ loaded, missing, guidedTab: tab === "guided", detail, consulted: guidance?.consulted ?? "" });

  const chooseSource = (id: number | null) => set({ sourceId: id, own: {} });
  const sourceSaved = (id: number, clearValues: boolean) => {
    setDialog(null);
    setState((old) => ({ ...old, sourceId: id === 0 ? null : id, own: clearValues ? {} : old.own }));
    setLists((count) => count + 1);
  };
  const setValue = (key: string, value: string) => set({ own: { ...own, [key]: value } });

  const save = async () => {
    if (problem || !source) return;
    const values: Values = perCitationField(template, "url") ? { ...own, url: web } : own;
    const id = await action.run(() =>
      invoke<number>("save_citation", {
        id: citation?.id ?? null,
        input: {
          master_source_id: source.id,
          page_number: detail.trim() || null,
          comment: text.trim() || null,
          include_comment: includeComment,
          target: citation ? null : target,
          certainty: null,
        },
        templateId,
        fieldValues: values,
        extra: { guidance, web_address: web.trim() || null, include_web: includeWeb, reference_note: override?.trim() ? override : null },
      }),
    );
    if (typeof id === "number") onSaved(id);
  };

  // Made once a reply: a keystroke elsewhere then leaves a long list of sources alone.
  const sourceOptions = useMemo(
    () =>
      (sources.data ?? []).map((item) => (
        <option key={item.id} value={item.id}>
          {item.title}
        </option>
      )),
    [sources.data],
  );
  const sourceList = (empty: string) => (
    <select aria-label="Source" value={sourceId ?? ""} onChange={(event) => chooseSource(event.target.value === "" ? null : Number(event.target.value))}>
      <option value="">{empty}</option>
      {sourceOptions}
    </select>
  );
  const repositoryText = repository ? repositoryLine(repository) : null;
  const fieldInput = (field: TemplateField, readOnly: boolean) => (
    <Field key={field.key} label={required(field)} hint={field.hint ?? undefined}>
      <input type="text" readOnly={readOnly} value={effective[field.key] || field.default || ""} onChange={(event) => setValue(field.key, event.target.value)} />
    </Field>
  );
  const conflicts = (templateState.data?.conflicts ?? []).map((conflict) => (
    <p key={conflict} className="error" role="alert">
      {conflict}
    </p>
  ));

  const perCitation = (template?.fields ?? []).filter(
    (field) => field.citation_specific && field.key !== "page" && field.key !== "url" && (field.key !== "text" || field.required),
  );
  const urlRequired = (template?.fields ?? []).some((field) => field.key === "url" && field.citation_specific && field.required);
  const webShown = webOpen ?? (web.trim() !== "" || (guidance?.website ?? "").trim() !== "" || urlRequired);
  const checks = reminders({ source, repository, detail, webAddress: web, guidance });

  const guided: ReactNode = (
    <div className="citation-guided">
      <div className="citation-guided-form">
        <p className="hint">
          {modern
            ? "Cite a record in three steps. Reuse the source; the reference note is formatted as you go."
            : "Cite a record in three steps. Reuse the source; we’ll format the reference note as you go."}
        </p>
        <fieldset>
          <legend>Choose a source</legend>
          <div className="citation-row">
            {sourceList((sources.data ?? []).length === 0 ? "Add your first source…" : "Select a reusable source…")}
            <button type="button" onClick={() => setDialog({ kind: "reusable" })}>
              Add source…
            </button>
            <button type="button" disabled={!source} onClick={() => setDialog({ kind: "edit", source })}>
              Edit source…
            </button>
          </div>
          <p className="hint">
            {[source?.author, source?.publish_date, repository?.name].filter((part) => (part ?? "").trim() !== "").join(" · ") ||
              "Source details can be added with Edit source."}
          </p>
          {modern && template && (
            <p className="hint">{`Uses the ${template.name} template. Fields marked * are required; shared source fields are edited with Edit source.`}</p>
          )}
        </fieldset>
        <fieldset>
          <legend>What did you consult?</legend>
          <select aria-label="What did you consult?" value={guidance?.consulted ?? ""} onChange={(event) => guide({ consulted: event.target.value })}>
            <option value="">Choose the version you used…</option>
            {CONSULTED_KINDS.map((kind) => (
              <option key={kind.kind} value={kind.kind}>
                {kind.label}
              </option>
            ))}
          </select>
        </fieldset>
        <fieldset>
          <legend>Which specific record or page?</legend>
          <textarea aria-label="Which specific record or page?" rows={3} value={detail} onChange={(event) => set({ detail: event.target.value })} />
          <small className="hint">Include the person, record date and place, and enough detail to find the entry again.</small>
        </fieldset>
        {perCitation.map((field) => fieldInput(field, false))}
        <details open={webShown} onToggle={(event) => setWebOpen((event.target as HTMLDetailsElement).open)}>
          <summary>Found online? Add the website and access date</summary>
          <Field label="Website name">
            <input type="text" value={guidance?.website ?? ""} onChange={(event) => guide({ website: event.target.value })} />
          </Field>
          <Field label="Record URL">
            <input type="url" placeholder="Stable record link, if available" value={web} onChange={(event) => set({ web: event.target.value })} />
          </Field>
          <Field label="Date accessed" hint="Use the date you actually viewed this source.">
            <span className="citation-row">
              <input type="text" value={guidance?.accessed ?? ""} onChange={(event) => guide({ accessed: event.target.value })} />
              <button type="button" onClick={() => guide({ accessed: localToday() })}>
                Use today
              </button>
            </span>
          </Field>
          <label className="citation-check">
            <input type="checkbox" checked={includeWeb} onChange={(event) => set({ includeWeb: event.target.checked })} />
            Include this access link and date in the reference note
          </label>
          {(template?.fields ?? []).some((field) => field.key === "url") && <p className="hint">Your source template may also print its own URL field.</p>}
        </details>
        {guidance?.consulted && guidance.consulted !== "original" && (
          <Field
            label="Original record reference, if supplied"
            hint="Copy the provider’s reference and check it against the image when available. An index does not mean you viewed the original."
          >
            <input type="text" value={guidance.original} onChange={(event) => guide({ original: event.target.value })} />
          </Field>
        )}
      </div>
      <aside className="citation-guided-side">
        <h3 className="citation-preview-heading">{modern ? <>Reference note <small>· live preview</small></> : "REFERENCE NOTE · LIVE PREVIEW"}</h3>
        <p className="citation-preview" aria-label="Reference note preview" aria-live="polite">
          {previewError ?? (note || "Your reference note will appear here as you add the source and record details.")}
        </p>
        {override !== null && <p className="hint">Showing your custom reference note. Use Reset in Reference Note to resume automatic formatting.</p>}
        <p className="hint">Consistent genealogy note format. Review the content before saving.</p>
        <h4>Before you save</h4>
        <ul className="citation-reminders" aria-label="Before you save">
          {(checks.length > 0 ? checks : [ALL_PRESENT]).map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ul>
        <p className="hint">These reminders check for missing details; they do not verify the evidence.</p>
        <details>
          <summary>What belongs in a citation?</summary>
          <p>
            Who created it; what it is; when it was created or published; where you consulted it; and where within it the evidence appears. Cite the version
            you used.
          </p>
          <p>A source is reusable. The specific person, entry, page, and access details belong to this citation.</p>
        </details>
      </aside>
    </div>
  );

  const sourceForm: ReactNode = (
    <div className="citation-form">
      <Field label="Source title:">
        <span className="citation-row">
          {sourceList((sources.data ?? []).length === 0 ? "No sources yet — click New…" : "Select a source…")}
          <button type="button" onClick={() => setDialog({ kind: "edit", source: null })}>
            New…
          </button>
          <button type="button" disabled={!source} onClick={() => setDialog({ kind: "edit", source })}>
            Edit…
          </button>
        </span>
      </Field>
      <Field label="Repository:">
        <span>{repositoryText ?? "No repository is specified for this source"}</span>
      </Field>
      <Field label="Citation detail:">
        <input type="text" placeholder="Volume, page, entry or record number" value={detail} onChange={(event) => set({ detail: event.target.value })} />
      </Field>
      <Field label="Citation text:">
        <textarea rows={3} placeholder="A transcription or quotation from the source" value={text} onChange={(event) => set({ text: event.target.value })} />
      </Field>
      <label className="citation-check">
        <input type="checkbox" checked={includeComment} onChange={(event) => set({ includeComment: event.target.checked })} />
        Include in reference note
      </label>
      <Field label="Web address:">
        <input type="url" placeholder="https://" value={web} onChange={(event) => set({ web: event.target.value })} />
      </Field>
      <label className="citation-check">
        <input type="checkbox" checked={includeWeb} onChange={(event) => set({ includeWeb: event.target.checked })} />
        Include in reference note
      </label>
      {citation && <p className="hint">{`This citation is attached to ${countPhrase(citation.link_count ?? 0, "fact", "facts")}.`}</p>}
    </div>
  );

  const noteForm: ReactNode = (
    <div className="citation-form">
      <div className="citation-row">
        <span className="field-label">Reference note:</span>
        <button
          type="button"
          disabled={override === null}
          title="Discard manual edits and regenerate the note from the source and citation"
          onClick={() => set({ override: null })}
        >
          Reset
        </button>
      </div>
      <textarea aria-label="Reference note" rows={6} value={note} onChange={(event) => set({ override: event.target.value })} />
      <p className="hint">
        The reference note is generated from the source and this citation. Edit it to override the wording; Reset restores the generated text.
      </p>
    </div>
  );

  const templateForm: ReactNode = (
    <div className="citation-form">
      <Field label="Source template" hint="A template supplies the fields a source type needs and formats the reference note.">
        <span className="citation-row">
          <span>{template?.name ?? "None (free-form reference note)"}</span>
          <button type="button" disabled={!source} onClick={() => setDialog({ kind: "edit", source })}>
            Change in Edit Source…
          </button>
        </span>
      </Field>
      {conflicts}
      {template && (
        <>
          {template.fields.map((field) => fieldInput(field, !field.citation_specific))}
          <button type="button" onClick={() => setPreview((count) => count + 1)}>
            Preview reference
          </button>
          {formatted.data && (
            <div className="citation-rendering">
              <p>{formatted.data.full}</p>
              <p>{`Bibliography: ${formatted.data.bibliography}`}</p>
              <p>{`Short: ${formatted.data.short}`}</p>
            </div>
          )}
        </>
      )}
    </div>
  );

  const body = { guided, source: sourceForm, note: noteForm, template: templateForm }[tab];
  return (
    <DialogFrame
      title={title}
      onClose={onClose}
      size="wide"
      className="citation-editor"
      footer={
        <>
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className={modern ? "m-button primary" : undefined} disabled={problem !== null || action.busy} onClick={() => void save()}>
            Save citation
          </button>
        </>
      }
    >
      <SubNav ariaLabel="Citation editor" tabs={TABS} active={tab} onTab={(id) => set({ tab: id as Tab })} />
      <Notice error={sources.error ?? repositories.error ?? templates.error ?? templateState.error} />
      <Notice error={action.error} onDismiss={action.clearError} />
      {body}
      {dialog?.kind === "reusable" && (
        <ReusableSourceDialog repositories={repositories.data ?? []} onClose={() => setDialog(null)} onSaved={(id) => sourceSaved(id, true)} />
      )}
      {dialog?.kind === "edit" && <SourceEditorDialog source={dialog.source} onClose={() => setDialog(null)} onSaved={(id) => sourceSaved(id, false)} />}
    </DialogFrame>
  );
}
