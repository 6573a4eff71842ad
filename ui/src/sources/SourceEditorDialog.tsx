// Adds or edits a master source with all its fields, its template and the template's shared
// values, and its note; shows how many citations use it.
import { useContext, useId, useState, type FormEvent } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { keepSharedValues } from "../citations/editorRules";
import type { CitationRow, MasterSource, Repository, SourceTemplate, SourceTemplateState } from "../citations/model";
import { DialogFrame } from "../controls/DialogFrame";
import { Field } from "../controls/Field";
import { Notice } from "../controls/Notice";
import { useModernLook } from "../controls/look";
import { countPhrase } from "../format/counts";
import { useRecordSave } from "./recordNote";
import { RecordLinksAndTasksContext } from "./recordExtras";
import { RepositoryEditorDialog } from "./RepositoryEditorDialog";
import { orNull } from "./sourceInput";
import { SourceTemplateDialog } from "./SourceTemplateDialog";
import { useTitleSuggestions } from "./titleSuggestions";
import "./sources.css";

// Template fields these keys fill from the source's own fields, so they get no input of their own.
export const STANDARD_SOURCE_KEYS = ["title", "author", "publisher", "publisher_location", "publisher_place", "published_date", "repository"];

export interface SourceEditorDialogProps {
  source: MasterSource | null;
  onClose: () => void;
  // The saved source's id, 0 after a deletion.
  onSaved: (id: number) => void;
}

type TemplateOpen = { template: SourceTemplate | null } | null;
type RepositoryOpen = { repository: Repository | null } | null;

const TEXT_FIELDS = [
  ["author", "Author"],
  ["publisher_name", "Publisher name"],
  ["publisher_location", "Publisher location"],
  ["publish_date", "Publish date"],
] as const;

export function templateMatches(template: SourceTemplate, search: string): boolean {
  return `${template.name} ${template.category}`.toLowerCase().includes(search.trim().toLowerCase());
}

export function SourceEditorDialog({ source, onClose, onSaved }: SourceEditorDialogProps) {
  const modern = useModernLook();
  const colon = modern ? "" : ":";
  const existing = source?.id ?? null;
  const formId = useId();
  const [form, setForm] = useState({
    title: source?.title ?? "",
    author: source?.author ?? "",
    publisher_name: source?.publisher_name ?? "",
    publisher_location: source?.publisher_location ?? "",
    publish_date: source?.publish_date ?? "",
    call_number: source?.call_number ?? "",
    comments: source?.comments ?? "",
  });
  const [repositoryId, setRepositoryId] = useState<number | null>(source?.repository_id ?? null);
  // Undefined until the user chooses: then the source's own template and values stand.
  const [chosen, setChosen] = useState<string | null | undefined>(undefined);
  const [values, setValues] = useState<Record<string, string> | undefined>(undefined);
  const [search, setSearch] = useState("");
  const [templatesRead, setTemplatesRead] = useState(0);
  const [repositoriesRead, setRepositoriesRead] = useState(0);
  const [templateOpen, setTemplateOpen] = useState<TemplateOpen>(null);
  const [repositoryOpen, setRepositoryOpen] = useState<RepositoryOpen>(null);
  const action = useCommandAction();
  const LinksAndTasks = useContext(RecordLinksAndTasksContext);
  const note = useRecordSave("master_source", existing);

  const templates = useCommandQuery<SourceTemplate[]>("list_source_templates", {}, templatesRead);
  const state = useCommandQuery<SourceTemplateState>("get_source_template", { sourceId: existing }, 0, existing !== null);
  const repositories = useCommandQuery<Repository[]>("list_repositories", {}, repositoriesRead);
  const citations = useCommandQuery<CitationRow[]>("source_citations", { sourceId: existing }, 0, existing !== null);
  const suggestions = useTitleSuggestions(form.title, source?.title ?? "");

  const templateId = chosen !== undefined ? chosen : (state.data?.template_id ?? null);
  const fieldValues = values ?? state.data?.field_values ?? {};
  const template = templates.data?.find((item) => item.id === templateId) ?? null;
  const listed = (templates.data ?? []).filter((item) => item.id === templateId || templateMatches(item, search));
  const stateReady = existing === null || (state.data !== null && !state.error);
  const usage = citations.data?.length ?? 0;
  const busy = action.busy;

  const set = (key: keyof typeof form) => (event: { target: { value: string } }) => setForm((old) => ({ ...old, [key]: event.target.value }));
  const chooseTemplate = (id: string | null) => {
    const next = templates.data?.find((item) => item.id === id) ?? null;
    setValues(keepSharedValues(fieldValues, next));
    setChosen(next ? next.id : null);
  };
  const deleteTemplate = async () => {
    if (!templateId || !globalThis.confirm("Delete this unused custom template?")) return;
    const done = await action.run(() => invoke("delete_source_template", { templateId }).then(() => true));
    if (!done) return;
    setValues({});
    setChosen(null);
    setTemplatesRead((count) => count + 1);
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || form.title.trim() === "" || !stateReady) return;
    const input = {
      title: form.title.trim(),
      author: orNull(form.author),
      publisher_name: orNull(form.publisher_name),
      publisher_location: orNull(form.publisher_location),
      publish_date: orNull(form.publish_date),
      repository_id: repositoryId,
      call_number: orNull(form.call_number),
      comments: orNull(form.comments),
    };
    const id = await action.run(() =>
      note.save((id) => invoke<number>("save_source_with_template", { id, input, templateId, fieldValues })),
    );
    if (typeof id === "number") onSaved(id);
  };
  const remove = async () => {
    const done = await action.run(() => invoke("delete_source", { id: existing }).then(() => true));
    if (done) onSaved(0);
  };

  const sharedInputs = (template?.fields ?? []).filter((field) => !field.citation_specific && !STANDARD_SOURCE_KEYS.includes(field.key));
  const footer = (
    <>
      {existing !== null && (
        <button
          type="button"
          disabled={busy || usage > 0}
          title={usage > 0 ? "Delete its source citations first" : "Delete this unused source"}
          onClick={() => void remove()}
        >
          Delete
        </button>
      )}
      <button type="button" onClick={onClose}>
        Cancel
      </button>
      <button type="submit" form={formId} className={modern ? "m-button primary" : undefined} disabled={busy || form.title.trim() === "" || !stateReady}>
        OK
      </button>
    </>
  );

  return (
    <DialogFrame title={existing !== null ? "Edit Source" : "Add Source"} onClose={onClose} size="wide" className="source-dialog" footer={footer}>
      <form id={formId} onSubmit={(event) => void submit(event)}>
        <fieldset className="source-template-row">
          <legend>Source template</legend>
          <input type="search" aria-label="Find a template" placeholder="Find a template" value={search} onChange={(event) => setSearch(event.target.value)} />
          <select aria-label="Source template" value={templateId ?? ""} onChange={(event) => chooseTemplate(event.target.value === "" ? null : event.target.value)}>
            <option value="">None (free-form)</option>
            {listed.map((item) => (
              <option key={item.id} value={item.id}>
                {`${item.category} · ${item.name}`}
              </option>
            ))}
          </select>
          <button type="button" onClick={() => setTemplateOpen({ template: null })}>
            New Template…
          </button>
          <button type="button" disabled={!template} onClick={() => setTemplateOpen({ template })}>
            Edit Template…
          </button>
          <button type="button" disabled={!templateId || busy} onClick={() => void deleteTemplate()}>
            Delete Template
          </button>
        </fieldset>
        {sharedInputs.map((field) => (
          <Field key={field.key} label={`${field.label}${field.required ? " *" : ""}${colon}`} hint={field.hint ?? undefined}>
            <input type="text" value={fieldValues[field.key] ?? ""} onChange={(event) => setValues({ ...fieldValues, [field.key]: event.target.value })} />
          </Field>
        ))}
        {(state.data?.conflicts ?? []).map((conflict) => (
          <p key={conflict} className="error" role="alert">{`${conflict} Choose a template to resolve this warning.`}</p>
        ))}
        {(state.data?.legacy ?? []).length > 0 && (
          <details>
            <summary>Preserved legacy template data</summary>
            <ul>
              {(state.data?.legacy ?? []).map((line) => (
                <li key={line}>{line}</li>
              ))}
            </ul>
          </details>
        )}
        <Field label={`Title${colon}`}>
          <input type="text" data-autofocus value={form.title} onChange={set("title")} />
        </Field>
        {suggestions.length > 0 && (
          <ul className="source-title-suggestions" aria-label="Earlier source titles">
            {suggestions.map((title) => (
              <li key={title}>
                <button type="button" onClick={() => setForm((old) => ({ ...old, title }))}>
                  {title}
                </button>
              </li>
            ))}
          </ul>
        )}
        {TEXT_FIELDS.map(([key, label]) => (
          <Field key={key} label={`${label}${colon}`}>
            <input type="text" value={form[key]} onChange={set(key)} />
          </Field>
        ))}
        <Field label={`Source repository${colon}`}>
          <span className="source-row">
            <select value={repositoryId ?? ""} onChange={(event) => setRepositoryId(event.target.value === "" ? null : Number(event.target.value))}>
              <option value="">(none)</option>
              {(repositories.data ?? []).map((repository) => (
                <option key={repository.id} value={repository.id}>
                  {repository.name}
                </option>
              ))}
            </select>
            <button type="button" onClick={() => setRepositoryOpen({ repository: null })}>
              New…
            </button>
            <button
              type="button"
              disabled={repositoryId === null}
              onClick={() => setRepositoryOpen({ repository: repositories.data?.find((item) => item.id === repositoryId) ?? null })}
            >
              Edit…
            </button>
          </span>
        </Field>
        <Field label={`Call number${colon}`}>
          <input type="text" value={form.call_number} onChange={set("call_number")} />
        </Field>
        <Field label={`Comments${colon}`}>
          <textarea rows={2} value={form.comments} onChange={set("comments")} />
        </Field>
        <Field label={`Notes${colon}`}>
          <textarea rows={3} value={note.text} onChange={(event) => note.setText(event.target.value)} />
        </Field>
        {existing !== null && citations.data && (
          <p className="hint">{`Usage: ${countPhrase(usage, "source citation", "source citations")}. Changes to a source apply to every citation that uses it.`}</p>
        )}
        <Notice error={templates.error ?? state.error ?? repositories.error ?? citations.error ?? note.error} />
        <Notice error={action.error} onDismiss={action.clearError} />
      </form>
      {existing !== null && LinksAndTasks && <LinksAndTasks target={{ kind: "master_source", id: existing }} />}
      {templateOpen && (
        <SourceTemplateDialog
          template={templateOpen.template}
          onClose={() => setTemplateOpen(null)}
          onSaved={(id) => {
            setTemplateOpen(null);
            setChosen(id);
            setTemplatesRead((count) => count + 1);
          }}
        />
      )}
      {repositoryOpen && (
        <RepositoryEditorDialog
          repository={repositoryOpen.repository}
          SourceEditor={SourceEditorDialog}
          onClose={() => setRepositoryOpen(null)}
          onSaved={(id) => {
            setRepositoryOpen(null);
            setRepositoryId(id === 0 ? null : id);
            setRepositoriesRead((count) => count + 1);
          }}
        />
      )}
    </DialogFrame>
  );
}
