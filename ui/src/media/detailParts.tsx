// The pieces of a media item's detail that both looks arrange: the crop and rotation fields,
// the metadata form, the path repair form, the categories form and the usage list.
import { useRef, useState, type ReactNode } from "react";
import { invoke, useCommandQuery, type CommandAction } from "../backend/bridge";
import type { LoadedPerson } from "../backend/records";
import { Field } from "../controls/Field";
import { PathField } from "../controls/PathField";
import { DateField } from "../records/DateField";
import type { LinkTarget } from "../records/model";
import { CROP_SIDES, DEFAULT_EDITS, INVALID_EDITS_TEXT, rotated, ROTATIONS } from "./imageEdits";
import type { ImageEditing } from "./imageEditState";
import type { MediaRow, UsageRow } from "./mediaModel";
import { RecordTargetPicker } from "./RecordTargetPicker";

export function CropFields({ editing, firstRef }: { editing: ImageEditing; firstRef?: React.RefObject<HTMLInputElement | null> }) {
  return (
    <div className="media-crop-fields">
      <Field label="Rotation">
        <select value={editing.draft.rotation} onChange={(event) => editing.setRotation(Number(event.currentTarget.value))}>
          {ROTATIONS.map((rotation) => (
            <option key={rotation} value={rotation}>{`${rotation}°`}</option>
          ))}
        </select>
      </Field>
      {CROP_SIDES.map((side, index) => (
        <Field key={side} label={`Crop ${side} (%)`}>
          <input
            ref={index === 0 ? firstRef : undefined}
            type="number"
            min={0}
            max={99}
            step={1}
            value={editing.draft.crops[side]}
            onChange={(event) => editing.setCrop(side, event.currentTarget.value)}
          />
        </Field>
      ))}
      {!editing.valid && (
        <p className="error" role="alert">
          {INVALID_EDITS_TEXT}
        </p>
      )}
    </div>
  );
}

// The modern look's picture tools above the preview.
export function ImageTools({ editing, onCrop }: { editing: ImageEditing; onCrop: () => void }) {
  return (
    <div className="media-image-tools" role="toolbar" aria-label="Image edits">
      <button type="button" title="Rotate left 90°" onClick={() => editing.set(rotated(editing.edits, 270))}>
        Rotate left
      </button>
      <button type="button" title="Rotate right 90°" onClick={() => editing.set(rotated(editing.edits, 90))}>
        Rotate right
      </button>
      <button type="button" title="Crop: edit the crop margins" onClick={onCrop}>
        Crop
      </button>
      <button type="button" title="Restore original appearance" onClick={() => editing.set(DEFAULT_EDITS)}>
        Reset image edits
      </button>
    </div>
  );
}

// The modern crop fold, opened (and its first field focused) by "Crop".
export function CropFold({ editing, open, onToggle }: { editing: ImageEditing; open: boolean; onToggle: (open: boolean) => void }) {
  const first = useRef<HTMLInputElement>(null);
  return (
    <details
      className="media-crop-fold"
      open={open}
      onToggle={(event) => {
        const opened = event.currentTarget.open;
        onToggle(opened);
        if (opened) first.current?.focus();
      }}
    >
      <summary>Rotation and crop margins</summary>
      <CropFields editing={editing} firstRef={first} />
      <p className="hint">Crop removes a percentage from each original edge before rotation. The original file stays intact; undo restores the previous crop, rotation and categories.</p>
    </details>
  );
}

export function MetadataForm({ item, action, heading }: { item: MediaRow; action: CommandAction; heading?: ReactNode }) {
  const [caption, setCaption] = useState(item.caption ?? "");
  const [description, setDescription] = useState(item.description ?? "");
  const [date, setDate] = useState(item.date_text ?? "");
  const [hidden, setHidden] = useState(item.private);
  const save = () =>
    void action.run(() =>
      invoke("save_media", { id: item.id, caption: caption === "" ? null : caption, description: description === "" ? null : description, dateText: date, private: hidden }),
    );
  return (
    <form
      className="media-metadata"
      onSubmit={(event) => {
        event.preventDefault();
        save();
      }}
    >
      {heading}
      <Field label="Caption">
        <input type="text" value={caption} onChange={(event) => setCaption(event.currentTarget.value)} />
      </Field>
      <Field label="Description">
        <textarea value={description} rows={3} onChange={(event) => setDescription(event.currentTarget.value)} />
      </Field>
      <DateField label="Date" hint="Structured date — typing 4/12/20 becomes 4 Dec 2020." value={date} onChange={setDate} />
      <label className="checkbox">
        <input type="checkbox" checked={hidden} onChange={(event) => setHidden(event.currentTarget.checked)} /> Private
      </label>
      <button type="submit" disabled={action.busy}>
        Save metadata
      </button>
    </form>
  );
}

export function RepairForm({ item, action }: { item: MediaRow; action: CommandAction }) {
  const [path, setPath] = useState("");
  const relink = async () => {
    const done = await action.run(() => invoke("media_repair", { id: item.id, sourcePath: path }).then(() => true));
    if (done) setPath("");
  };
  return (
    <form
      className="media-repair"
      onSubmit={(event) => {
        event.preventDefault();
        if (!action.busy && path.trim() !== "") void relink();
      }}
    >
      <PathField label="Replacement file" value={path} onChange={setPath} kind="media" />
      <button type="submit" disabled={action.busy || path.trim() === ""}>
        Copy replacement and relink
      </button>
      <p className="hint">Usage links and metadata are retained. Undo restores the previous path.</p>
    </form>
  );
}

export function categoryLines(text: string): string[] {
  return text
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "");
}

export function CategoriesField({ text, onChange, label, hint }: { text: string; onChange: (text: string) => void; label: string; hint: string }) {
  return (
    <Field label={label} hint={hint}>
      <textarea rows={4} value={text} onChange={(event) => onChange(event.currentTarget.value)} />
    </Field>
  );
}

// Who or what the item is linked to, with "Unlink" on each and a picker to link it further.
export function UsageList({
  item,
  revision,
  person,
  action,
  onPerson,
  classic,
}: {
  item: MediaRow;
  revision: number;
  person: LoadedPerson | null;
  action: CommandAction;
  onPerson: (id: number) => void;
  classic: boolean;
}) {
  const usage = useCommandQuery<UsageRow[]>("media_usage", { id: item.id }, revision);
  const [target, setTarget] = useState<LinkTarget | null>(null);
  const rows = usage.data ?? [];
  const unlink = (row: UsageRow) => void action.run(() => invoke("media_remove_link", { mediaId: item.id, target: { kind: row.kind, id: row.id } }));
  const link = async () => {
    if (!target) return;
    const done = await action.run(() => invoke("media_link", { id: item.id, target }).then(() => true));
    if (done) setTarget(null);
  };
  const who = (row: UsageRow) =>
    row.person_id !== null ? (
      <button type="button" className="link-button" onClick={() => onPerson(row.person_id as number)}>
        {row.person_name ?? `Person #${row.person_id}`}
      </button>
    ) : (
      "Record"
    );
  const what = (row: UsageRow) => (row.kind === "person" ? "" : [row.fact_name ?? row.kind, row.fact_date, row.fact_place].filter((part) => part).join(" · "));
  const unlinkButton = (row: UsageRow) => (
    <button type="button" disabled={action.busy} onClick={() => unlink(row)}>
      Unlink
    </button>
  );
  let list: ReactNode;
  if (classic) {
    list =
      rows.length === 0 ? (
        <div className="empty-state">
          <h4>No usage links</h4>
          <p>This evidence is available for linking to a person or fact.</p>
        </div>
      ) : (
        <table className="media-usage-table">
          <thead>
            <tr>
              <th>Person</th>
              <th>Supported record</th>
              <th>Certainty</th>
              <th>Action</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => (
              <tr key={`${row.kind}:${row.id}`}>
                <td>{who(row)}</td>
                <td>{what(row) || "Person"}</td>
                <td>{row.certainty ?? ""}</td>
                <td>{unlinkButton(row)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      );
  } else {
    list =
      rows.length === 0 ? (
        <p className="hint">{usage.data === null ? "Loading…" : "Not linked to anyone yet."}</p>
      ) : (
        <ul className="media-usage">
          {rows.map((row) => (
            <li key={`${row.kind}:${row.id}`}>
              {who(row)}
              {what(row) && <span className="hint">{` ${what(row)}`}</span>}
              {unlinkButton(row)}
            </li>
          ))}
        </ul>
      );
  }
  return (
    <>
      {usage.error && (
        <p className="error" role="alert">
          {usage.error}
        </p>
      )}
      {list}
      <div className="media-link-existing">
        <RecordTargetPicker label="Link to" person={person} value={target} onChange={setTarget} disabled={action.busy} />
        {person && (
          <button type="button" disabled={action.busy || target === null} onClick={() => void link()}>
            Link existing media
          </button>
        )}
      </div>
      <p className="hint">{classic ? "Unlinking removes only a usage link; the library item and copied file remain." : "Unlinking removes only the link; the library item and copied file remain."}</p>
    </>
  );
}
