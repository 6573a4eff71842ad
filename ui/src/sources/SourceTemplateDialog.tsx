// Creates or edits a source template of the tree: its name, category, fields and the three
// formats that fill the fields' placeholders.
import { useState } from "react";
import { invoke, useCommandAction } from "../backend/bridge";
import { FIELD_TYPES, type FieldType, type SourceTemplate, type TemplateField } from "../citations/model";
import { DialogFrame } from "../controls/DialogFrame";
import { Field } from "../controls/Field";
import { Notice } from "../controls/Notice";
import { useModernLook } from "../controls/look";
import "./sources.css";

export interface SourceTemplateDialogProps {
  template: SourceTemplate | null;
  onClose: () => void;
  onSaved: (id: string) => void;
}

// A new template's id is made once, so a save the back end refused keeps it when tried again.
const newTemplate = (): SourceTemplate => ({
  id: `custom-${crypto.randomUUID()}`,
  name: "",
  category: "Custom",
  fields: [],
  bibliography_format: "",
  full_format: "",
  short_format: "",
});

const NEW_FIELD: TemplateField = { key: "", label: "", field_type: "text", required: false, citation_specific: false, hint: null };

export function SourceTemplateDialog({ template: given, onClose, onSaved }: SourceTemplateDialogProps) {
  const modern = useModernLook();
  const [template, setTemplate] = useState<SourceTemplate>(() => given ?? newTemplate());
  const action = useCommandAction();
  const set = (change: Partial<SourceTemplate>) => setTemplate((old) => ({ ...old, ...change }));
  const setField = (index: number, change: Partial<TemplateField>) =>
    set({ fields: template.fields.map((field, at) => (at === index ? { ...field, ...change } : field)) });

  const save = async () => {
    const id = await action.run(() => invoke<string>("create_custom_template", { template }));
    if (typeof id === "string") onSaved(id);
  };

  return (
    <DialogFrame
      title={given ? "Edit Source Template" : "Create Source Template"}
      onClose={onClose}
      size="wide"
      className="source-dialog"
      footer={
        <>
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className={modern ? "m-button primary" : undefined} disabled={action.busy} onClick={() => void save()}>
            Save Template
          </button>
        </>
      }
    >
      <Field label="Name: *">
        <input type="text" data-autofocus value={template.name} onChange={(event) => set({ name: event.target.value })} />
      </Field>
      <Field label="Category:">
        <input type="text" value={template.category} onChange={(event) => set({ category: event.target.value })} />
      </Field>
      <p className="hint">
        {
          "Formats name fields in braces, for example {title}, page {page}. {title}, {author}, {publisher}, {publisher_location} (or {publisher_place}), {published_date} and {repository} come from the shared source's own fields; page and text come from each citation; other fields that vary between citations are marked Per citation."
        }
      </p>
      <table className="template-fields">
        <thead>
          <tr>
            <th>Key</th>
            <th>Label</th>
            <th>Type</th>
            <th>Required</th>
            <th>Per citation</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {template.fields.map((field, index) => (
            <tr key={index}>
              <td>
                <input type="text" aria-label="Key" pattern="[A-Za-z0-9_]+" required value={field.key} onChange={(event) => setField(index, { key: event.target.value })} />
              </td>
              <td>
                <input type="text" aria-label="Label" required value={field.label} onChange={(event) => setField(index, { label: event.target.value })} />
              </td>
              <td>
                <select aria-label="Type" value={field.field_type} onChange={(event) => setField(index, { field_type: event.target.value as FieldType })}>
                  {FIELD_TYPES.map((type) => (
                    <option key={type} value={type}>
                      {type}
                    </option>
                  ))}
                </select>
              </td>
              <td>
                <input type="checkbox" aria-label="Required" checked={Boolean(field.required)} onChange={(event) => setField(index, { required: event.target.checked })} />
              </td>
              <td>
                <input
                  type="checkbox"
                  aria-label="Per citation"
                  checked={Boolean(field.citation_specific)}
                  onChange={(event) => setField(index, { citation_specific: event.target.checked })}
                />
              </td>
              <td>
                <button type="button" onClick={() => set({ fields: template.fields.filter((_, at) => at !== index) })}>
                  Remove field
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <button type="button" onClick={() => set({ fields: [...template.fields, { ...NEW_FIELD }] })}>
        Add field
      </button>
      <Field label="Full reference note:">
        <textarea rows={2} value={template.full_format ?? ""} onChange={(event) => set({ full_format: event.target.value })} />
      </Field>
      <Field label="Short reference note:">
        <textarea rows={2} value={template.short_format ?? ""} onChange={(event) => set({ short_format: event.target.value })} />
      </Field>
      <Field label="Bibliography: *">
        <textarea rows={2} value={template.bibliography_format} onChange={(event) => set({ bibliography_format: event.target.value })} />
      </Field>
      <Notice error={action.error} onDismiss={action.clearError} />
    </DialogFrame>
  );
}
