// Adds a master source with a few guided fields while a citation is being written.
import { useId, useState, type FormEvent } from "react";
import { invoke, useCommandAction } from "../backend/bridge";
import type { Repository } from "../citations/model";
import { DialogFrame } from "../controls/DialogFrame";
import { Field } from "../controls/Field";
import { Notice } from "../controls/Notice";
import { useModernLook } from "../controls/look";
import { orNull } from "./sourceInput";
import "./sources.css";

export interface ReusableSourceDialogProps {
  repositories: readonly Repository[];
  onClose: () => void;
  onSaved: (id: number) => void;
}

export function ReusableSourceDialog({ repositories, onClose, onSaved }: ReusableSourceDialogProps) {
  const modern = useModernLook();
  const [form, setForm] = useState({ title: "", author: "", date: "", repository: "", publisher: "", place: "", call: "" });
  const action = useCommandAction();
  const formId = useId();
  const set = (key: keyof typeof form) => (event: { target: { value: string } }) => setForm((old) => ({ ...old, [key]: event.target.value }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (form.title.trim() === "") return;
    const input = {
      title: form.title.trim(),
      author: orNull(form.author),
      publish_date: orNull(form.date),
      publisher_name: orNull(form.publisher),
      publisher_location: orNull(form.place),
      call_number: orNull(form.call),
      repository_id: form.repository === "" ? null : Number(form.repository),
      comments: null,
    };
    const id = await action.run(() => invoke<number>("save_source_with_template", { id: null, input, templateId: null, fieldValues: {} }));
    if (typeof id === "number") onSaved(id);
  };

  return (
    <DialogFrame
      title="Add a reusable source"
      onClose={onClose}
      className="source-dialog"
      footer={
        <>
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" form={formId} className={modern ? "m-button primary" : undefined} disabled={action.busy || form.title.trim() === ""}>
            Use this source
          </button>
        </>
      }
    >
      <form id={formId} onSubmit={(event) => void submit(event)}>
        <p className="hint">Enter the shared source once. Add the person and page in the citation. Leave unknown details blank.</p>
        <Field label="Source title *">
          <input type="text" data-autofocus placeholder="Book, register, collection, or document title" value={form.title} onChange={set("title")} />
        </Field>
        <Field label="Author or creating agency">
          <input type="text" placeholder="Person, church, government office, or organization" value={form.author} onChange={set("author")} />
        </Field>
        <Field label="Source date or date range">
          <input type="text" placeholder="e.g. 1870, 1865–1880, or 14 May 1870" value={form.date} onChange={set("date")} />
        </Field>
        <Field label="Archive, library, or holder">
          <select value={form.repository} onChange={set("repository")}>
            <option value="">Unknown / add later in Edit source</option>
            {repositories.map((repository) => (
              <option key={repository.id} value={repository.id}>
                {repository.name}
              </option>
            ))}
          </select>
        </Field>
        <details>
          <summary>Publisher or catalog details</summary>
          <Field label="Publisher">
            <input type="text" value={form.publisher} onChange={set("publisher")} />
          </Field>
          <Field label="Publication place">
            <input type="text" value={form.place} onChange={set("place")} />
          </Field>
          <Field label="Call or catalog number">
            <input type="text" value={form.call} onChange={set("call")} />
          </Field>
        </details>
        <p className="hint">For books, include publisher and publication place if known. More source options and templates are available in Edit source.</p>
        <Notice error={action.error} onDismiss={action.clearError} />
      </form>
    </DialogFrame>
  );
}
