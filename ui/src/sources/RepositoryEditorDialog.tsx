// Adds or edits a repository and lists the sources kept there.
import { useContext, useId, useState, type ComponentType, type FormEvent } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import type { MasterSource, Repository } from "../citations/model";
import { DialogFrame } from "../controls/DialogFrame";
import { Field } from "../controls/Field";
import { Notice } from "../controls/Notice";
import { useModernLook } from "../controls/look";
import { useRecordSave } from "./recordNote";
import { RecordLinksAndTasksContext } from "./recordExtras";
import { orNull } from "./sourceInput";
import "./sources.css";

export interface RepositoryEditorDialogProps {
  repository: Repository | null;
  onClose: () => void;
  // The saved repository's id, 0 after a deletion.
  onSaved: (id: number) => void;
  // The source editor its source titles open; handed in, as that editor opens this one.
  SourceEditor?: ComponentType<{ source: MasterSource; onClose: () => void; onSaved: (id: number) => void }>;
}

const FIELDS = [
  ["name", "Name"],
  ["address", "Address"],
  ["phone", "Phone"],
  ["email", "Email"],
] as const;

export function RepositoryEditorDialog({ repository, onClose, onSaved, SourceEditor }: RepositoryEditorDialogProps) {
  const modern = useModernLook();
  const colon = modern ? "" : ":";
  const existing = repository?.id ?? null;
  const formId = useId();
  const [form, setForm] = useState({
    name: repository?.name ?? "",
    address: repository?.address ?? "",
    phone: repository?.phone ?? "",
    email: repository?.email ?? "",
  });
  const [sourcesRead, setSourcesRead] = useState(0);
  const [opened, setOpened] = useState<MasterSource | null>(null);
  const action = useCommandAction();
  const LinksAndTasks = useContext(RecordLinksAndTasksContext);
  const note = useRecordSave("repository", existing);
  const sources = useCommandQuery<MasterSource[]>("list_master_sources", {}, sourcesRead, existing !== null);
  const held = (sources.data ?? []).filter((source) => source.repository_id === existing);
  const busy = action.busy;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || form.name.trim() === "") return;
    // The reader of the record wants its id; the command's own id says which one is edited.
    const input = { id: existing ?? 0, name: form.name.trim(), contact: orNull(repository?.contact), address: orNull(form.address), phone: orNull(form.phone), email: orNull(form.email) };
    const id = await action.run(() => note.save((id) => invoke<number>("save_repository", { id, input })));
    if (typeof id === "number") onSaved(id);
  };
  const remove = async () => {
    const done = await action.run(() => invoke("delete_repository", { id: existing }).then(() => true));
    if (done) onSaved(0);
  };

  const footer = (
    <>
      {existing !== null && (
        <button type="button" disabled={busy || held.length > 0 || !sources.data} title="A repository can be deleted once no source uses it" onClick={() => void remove()}>
          Delete
        </button>
      )}
      <button type="button" onClick={onClose}>
        Cancel
      </button>
      <button type="submit" form={formId} className={modern ? "m-button primary" : undefined} disabled={busy || form.name.trim() === ""}>
        OK
      </button>
    </>
  );

  return (
    <DialogFrame title={existing !== null ? "Edit Repository" : "Add Repository"} onClose={onClose} className="source-dialog" footer={footer}>
      <form id={formId} onSubmit={(event) => void submit(event)}>
        {FIELDS.map(([key, label]) => (
          <Field key={key} label={`${label}${colon}`}>
            <input
              type={key === "email" ? "email" : "text"}
              data-autofocus={key === "name" ? true : undefined}
              value={form[key]}
              onChange={(event) => setForm((old) => ({ ...old, [key]: event.target.value }))}
            />
          </Field>
        ))}
        <Field label={`Notes${colon}`}>
          <textarea rows={3} value={note.text} onChange={(event) => note.setText(event.target.value)} />
        </Field>
        {existing !== null && sources.data && (
          <section aria-label="Sources kept here">
            <p className="hint">{`Used by ${held.length} source(s). Repository edits apply to every source listed here.`}</p>
            <ul className="repository-sources">
              {held.map((source) => (
                <li key={source.id}>
                  {SourceEditor ? (
                    <button type="button" onClick={() => setOpened(source)}>
                      {source.title}
                    </button>
                  ) : (
                    source.title
                  )}
                </li>
              ))}
            </ul>
          </section>
        )}
        <Notice error={sources.error ?? note.error} />
        <Notice error={action.error} onDismiss={action.clearError} />
      </form>
      {existing !== null && LinksAndTasks && <LinksAndTasks target={{ kind: "repository", id: existing }} />}
      {opened && SourceEditor && (
        <SourceEditor
          source={opened}
          onClose={() => setOpened(null)}
          onSaved={() => {
            setOpened(null);
            setSourcesRead((count) => count + 1);
          }}
        />
      )}
    </DialogFrame>
  );
}
