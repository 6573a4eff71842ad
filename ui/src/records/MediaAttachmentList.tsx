// The media linked to one record (a citation, a source, a person or a couple), with a form to
// link another file and "Unlink" on each.
import type { ReactNode } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import { mediaDisplayName } from "../prefs/settingsStore";
import { MediaLinkForm } from "./MediaLinkForm";
import type { LinkTarget, MediaRecord } from "./model";
import "./records.css";

export interface MediaAttachmentListProps {
  target: LinkTarget;
  title: string;
  // How the confirmation and the hints name the record: "this person", a source's title.
  noun: string;
  revision: number;
  onChanged: () => void;
  compact?: boolean;
}

// The rows of a media list: the item, whether its file is there, what `extra` adds, "Unlink".
export function MediaTable({
  items,
  columns,
  missing,
  busy,
  onUnlink,
  extra,
}: {
  items: MediaRecord[];
  columns: string[];
  missing: string;
  busy: boolean;
  onUnlink: (item: MediaRecord) => void;
  extra?: (item: MediaRecord) => ReactNode;
}) {
  return (
    <table className="media-table">
      <thead>
        <tr>
          {columns.map((column) => (
            <th key={column}>{column}</th>
          ))}
          <th aria-label="Actions" />
        </tr>
      </thead>
      <tbody>
        {items.map((item) => (
          <tr key={item.id}>
            <td>{mediaDisplayName(item, false)}</td>
            <td>{item.exists ? "Available" : missing}</td>
            {extra && <td>{extra(item)}</td>}
            <td className="row-actions">
              <button type="button" disabled={busy} onClick={() => onUnlink(item)}>
                Unlink
              </button>
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function MediaAttachmentList({ target, title, noun, revision, onChanged, compact }: MediaAttachmentListProps) {
  const media = useCommandQuery<MediaRecord[]>("media_for", { target }, revision);
  const action = useCommandAction(() => {
    media.refresh();
    onChanged();
  });
  const items = media.data ?? [];
  const unlink = (item: MediaRecord) => {
    const name = mediaDisplayName(item, false);
    if (!globalThis.confirm(`Unlink ${name} from ${noun}? The file stays in Media. You can undo this with Ctrl+Z.`)) return;
    void action.run(() => invoke("media_remove_link", { mediaId: item.id, target }));
  };
  return (
    <section className="media-attachments" aria-label={title}>
      {!compact && <MediaLinkForm target={target} label={`Media file for ${noun}`} placeholder={`Choose a file to link to ${noun}`} action={action} />}
      <Notice error={action.error ?? media.error} onDismiss={action.clearError} />
      {items.length === 0 ? (
        !compact && (
          <div className="empty-state">
            <h4>{title}</h4>
            <p>{`Click the New button to add media for ${noun}.`}</p>
          </div>
        )
      ) : (
        <MediaTable items={items} columns={[title, "Status"]} missing="File not found" busy={action.busy} onUnlink={unlink} />
      )}
    </section>
  );
}
