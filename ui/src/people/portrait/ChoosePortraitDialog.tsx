// Chooses a person's portrait among the pictures of the Media Collection, found by caption or
// file name and previewed before it is set.
import { useState } from "react";
import { invoke, isPortraitImage, useCommandAction, useCommandQuery } from "../../backend/bridge";
import { DialogFrame } from "../../controls/DialogFrame";
import { Notice } from "../../controls/Notice";
import { mediaDisplayName } from "../../prefs/settingsStore";
import { usePictureUrl } from "../../records/PersonPortrait";
import { CancelAnd } from "../dialogs/DialogButtons";

interface MediaItem {
  id: number;
  file_name: string;
  caption: string | null;
  exists: boolean;
}

export interface ChoosePortraitDialogProps {
  personId: number;
  name: string;
  revision: number;
  onClose: () => void;
}

// The pictures whose caption or file name holds the text, without regard to case.
function matchingPictures(items: readonly MediaItem[], text: string): MediaItem[] {
  const wanted = text.trim().toLowerCase();
  return items.filter((item) => isPortraitImage(item.file_name) && [item.caption ?? "", item.file_name].some((part) => part.toLowerCase().includes(wanted)));
}

function Preview({ item }: { item: MediaItem | null }) {
  const url = usePictureUrl(item?.exists ? item.id : null);
  if (!item) return <p className="hint">Select a picture</p>;
  if (!item.exists || !url) return <p className="hint">No preview</p>;
  return <img src={url} alt={mediaDisplayName(item, true)} />;
}

function emptyText(media: MediaItem[] | null, shown: MediaItem[]): string | null {
  if (media === null) return "Loading…";
  if (!media.some((item) => isPortraitImage(item.file_name))) return "The Media Collection has no pictures yet. Use Add New Picture… instead.";
  return shown.length === 0 ? "No picture matches." : null;
}

export function ChoosePortraitDialog({ personId, name, revision, onClose }: ChoosePortraitDialogProps) {
  const media = useCommandQuery<MediaItem[]>("list_media", {}, revision);
  const [text, setText] = useState("");
  const [chosen, setChosen] = useState<number | null>(null);
  const action = useCommandAction(onClose);
  const shown = matchingPictures(media.data ?? [], text);
  const picked = shown.find((item) => item.id === chosen) ?? null;
  const choose = (id: number) => void action.run(() => invoke("set_person_portrait", { personId, mediaId: id }));
  const empty = emptyText(media.data, shown);
  return (
    <DialogFrame
      title={`Choose a Portrait for ${name}`}
      onClose={onClose}
      size="wide"
      footer={<CancelAnd label="OK" disabled={picked === null || action.busy} onCancel={onClose} onAction={() => picked && choose(picked.id)} />}
    >
      <div className="choose-portrait">
        <div>
          <input data-autofocus aria-label="Find a picture by caption or file name" placeholder="Find a picture by caption or file name" value={text} onChange={(event) => setText(event.currentTarget.value)} />
          {empty ? (
            <p className="hint">{empty}</p>
          ) : (
            <ul className="choose-portrait-list" role="listbox" aria-label="Pictures">
              {shown.map((item) => (
                <li key={item.id} role="option" aria-selected={item.id === chosen} className={item.id === chosen ? "selected" : undefined} onClick={() => setChosen(item.id)} onDoubleClick={() => choose(item.id)}>
                  {mediaDisplayName(item, true)}
                  {!item.exists && <span className="hint"> File not found</span>}
                </li>
              ))}
            </ul>
          )}
        </div>
        <div className="choose-portrait-preview">
          <Preview item={picked} />
        </div>
      </div>
      <Notice error={action.error ?? media.error} onDismiss={action.clearError} />
    </DialogFrame>
  );
}
