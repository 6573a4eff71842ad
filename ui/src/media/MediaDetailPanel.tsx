// One media item in full: its preview with crop and rotation, categories, links, notes, web
// links and tasks, metadata and path repair, in the look the user chose.
import { useState, type ReactNode } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import type { LoadedPerson } from "../backend/records";
import { useModernLook } from "../controls/look";
import { Notice } from "../controls/Notice";
import type { Note } from "../records/model";
import { RecordNotes } from "../records/NotesEditor";
import { useLinksAndTasks } from "../records/PersonAttachmentsPane";
import { RecordTasksPanel } from "../records/RecordTasksPanel";
import { WebLinksPanel } from "../records/WebLinksPanel";
import { AttachmentPreview } from "./AttachmentPreview";
import { CategoriesField, categoryLines, CropFields, CropFold, ImageTools, MetadataForm, RepairForm, UsageList } from "./detailParts";
import { DEFAULT_EDITS } from "./imageEdits";
import { useImageEdits, type ImageEditing } from "./imageEditState";
import { isPicture, itemName, mediaType, sizeText, type MediaRow, type Presentation } from "./mediaModel";

export interface MediaDetailPanelProps {
  item: MediaRow;
  presentation: Presentation | null;
  person: LoadedPerson | null;
  revision: number;
  onChanged: () => void;
  onPerson: (id: number) => void;
  onFindMissing?: () => void;
}

// What both looks share: one busy flag and error for the panel's edits, the edits being made
// and the categories being typed.
function usePanelState({ item, presentation, onChanged }: MediaDetailPanelProps) {
  const action = useCommandAction(onChanged);
  const editing = useImageEdits(presentation?.edits ?? DEFAULT_EDITS);
  const [categories, setCategories] = useState((presentation?.categories ?? []).join("\n"));
  const savePresentation = () =>
    action.run(() => invoke("media_save_presentation", { input: { id: item.id, categories: categoryLines(categories), edits: editing.edits } }).then(() => true));
  const canSave = !action.busy && presentation !== null && editing.valid;
  return { action, editing, categories, setCategories, savePresentation, canSave };
}

// The notes, web links and tasks of the item, as the sections of either look show them.
function useAttachmentSections(item: MediaRow, revision: number) {
  const target = { kind: "media_item", id: item.id };
  const attachments = useLinksAndTasks(target, revision, true, true);
  const notes = useCommandQuery<Note[]>("notes_for", { target }, attachments.version);
  return {
    notes: <RecordNotes notes={notes.data ?? []} target={target} onChanged={attachments.changed} />,
    linksAndTasks: (
      <>
        <WebLinksPanel target={target} links={attachments.links.data ?? []} onChanged={attachments.changed} />
        <RecordTasksPanel target={target} tasks={attachments.tasks.data ?? []} onChanged={attachments.changed} />
      </>
    ),
  };
}

function Preview({ item, editing }: { item: MediaRow; editing: ImageEditing }) {
  return (
    <figure className="media-detail-preview">
      <AttachmentPreview item={item} edits={editing.shown} />
    </figure>
  );
}

function ModernDetail(props: MediaDetailPanelProps) {
  const { item, revision, person, onPerson, onFindMissing } = props;
  const { action, editing, categories, setCategories, savePresentation, canSave } = usePanelState(props);
  const [cropOpen, setCropOpen] = useState(false);
  const [editingCategories, setEditingCategories] = useState(false);
  const attachments = useAttachmentSections(item, revision);
  const picture = item.exists && isPicture(item.file_name);
  const size = sizeText(item.size);
  return (
    <article className="media-detail">
      <Notice error={action.error} onDismiss={action.clearError} />
      <Preview item={item} editing={editing} />
      {picture && (
        <>
          <ImageTools editing={editing} onCrop={() => setCropOpen(true)} />
          {editing.unsaved && (
            <p className="media-unsaved">
              <span>Unsaved image edits</span>
              <button type="button" className="primary" disabled={!canSave} onClick={() => void savePresentation()}>
                Save
              </button>
            </p>
          )}
          <CropFold editing={editing} open={cropOpen} onToggle={setCropOpen} />
        </>
      )}
      <h2>{item.caption?.trim() || itemName(item)}</h2>
      {item.date_text && <p className="media-date">{item.date_text}</p>}
      {item.description && <p className="media-description">{item.description}</p>}
      {!item.exists && (
        <div className="media-missing-note">
          <p>
            <strong>File not found.</strong> The record, its links and notes are kept. Choose the moved file below, or use{" "}
            <button type="button" className="link-button" onClick={onFindMissing}>
              Find missing media…
            </button>{" "}
            to relink several files from a folder.
          </p>
          <RepairForm item={item} action={action} />
        </div>
      )}
      <dl className="media-facts">
        <dt>File</dt>
        <dd>{item.file_name}</dd>
        <dt>Stored</dt>
        <dd>{item.file_name.startsWith("media/") ? "Copied into the tree’s media folder" : "External or absolute reference"}</dd>
        <dt>Type</dt>
        <dd>{size ? `${mediaType(item.file_name)} · ${size}` : mediaType(item.file_name)}</dd>
        {item.private && (
          <>
            <dt>Privacy</dt>
            <dd>Private</dd>
          </>
        )}
        <dt>Categories</dt>
        <dd>
          {categoryLines(categories).join(", ") || "None"}{" "}
          <button type="button" className="link-button" onClick={() => setEditingCategories((open) => !open)}>
            {editingCategories ? "Close" : "Edit"}
          </button>
        </dd>
      </dl>
      {editingCategories && (
        <form
          className="media-categories"
          onSubmit={(event) => {
            event.preventDefault();
            void savePresentation().then((done) => done && setEditingCategories(false));
          }}
        >
          <CategoriesField label="Categories, one per line" hint="Enter a new name to create and assign it." text={categories} onChange={setCategories} />
          <button type="submit" disabled={!canSave}>
            Save categories
          </button>
        </form>
      )}
      <section aria-label="Linked to">
        <h3>Linked to</h3>
        <UsageList item={item} revision={revision} person={person} action={action} onPerson={onPerson} classic={false} />
      </section>
      <section aria-label="Notes">
        <h3>Notes</h3>
        {attachments.notes}
      </section>
      <section aria-label="Web links and tasks">
        <h3>Web links and tasks</h3>
        {attachments.linksAndTasks}
      </section>
      <details className="media-edit-fold">
        <summary>Edit caption, date and file</summary>
        <MetadataForm item={item} action={action} />
        {item.exists && <RepairForm item={item} action={action} />}
      </details>
    </article>
  );
}

function ClassicPanel({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="panel media-panel" aria-label={title}>
      <h3>{title}</h3>
      {children}
    </section>
  );
}

function ClassicPresentation({ item, editing, categories, setCategories, save, canSave }: { item: MediaRow; editing: ImageEditing; categories: string; setCategories: (text: string) => void; save: () => void; canSave: boolean }) {
  return (
    <ClassicPanel title="Categories and image edits">
      <CategoriesField label="Categories" hint="One category per line. Enter a new name to create and assign it." text={categories} onChange={setCategories} />
      {isPicture(item.file_name) && (
        <>
          <p className="hint">Crop removes a percentage from each original edge before rotation. Preview updates without changing the original file.</p>
          <CropFields editing={editing} />
          <button type="button" onClick={() => editing.set(DEFAULT_EDITS)}>
            Restore original appearance
          </button>
        </>
      )}
      <p className="hint">Save stores presentation parameters. The original file remains intact and undo restores the previous crop, rotation and categories.</p>
      <button type="button" disabled={!canSave} onClick={save}>
        Save categories and image edits
      </button>
    </ClassicPanel>
  );
}

function ClassicDetail(props: MediaDetailPanelProps) {
  const { item, revision, person, onPerson } = props;
  const { action, editing, categories, setCategories, savePresentation, canSave } = usePanelState(props);
  const attachments = useAttachmentSections(item, revision);
  return (
    <div className="media-detail classic">
      <Notice error={action.error} onDismiss={action.clearError} />
      <ClassicPanel title={item.caption?.trim() || "Attachment"}>
        <Preview item={item} editing={editing} />
        <p>{item.file_name}</p>
        <p className="hint">{`${item.file_name.startsWith("media/") ? "Tree-relative copied attachment" : "External or absolute reference"} · ${sizeText(item.size) ?? "Size unknown"}`}</p>
        <MetadataForm item={item} action={action} />
      </ClassicPanel>
      <ClassicPresentation item={item} editing={editing} categories={categories} setCategories={setCategories} save={() => void savePresentation()} canSave={canSave} />
      <ClassicPanel title="Notes">{attachments.notes}</ClassicPanel>
      <ClassicPanel title="Web links and tasks">{attachments.linksAndTasks}</ClassicPanel>
      <ClassicPanel title="Usage">
        <UsageList item={item} revision={revision} person={person} action={action} onPerson={onPerson} classic />
      </ClassicPanel>
      <ClassicPanel title="Repair file path">
        <RepairForm item={item} action={action} />
      </ClassicPanel>
    </div>
  );
}

// Rebuilt (its typed input dropped) only when the item or its presentation changes in value.
export function MediaDetailPanel(props: MediaDetailPanelProps) {
  const modern = useModernLook();
  const key = JSON.stringify([props.item, props.presentation]);
  return modern ? <ModernDetail key={key} {...props} /> : <ClassicDetail key={key} {...props} />;
}
