// A person's portrait with its picture options: add a new picture file, link a picture of the
// Media Collection, or remove the portrait. A file that is not a picture is refused here, before
// anything is asked of the back end.
import { useState } from "react";
import { invoke, isPortraitImage, useCommandAction, useCommandQuery } from "../../backend/bridge";
import { Silhouette } from "../../controls/Icon";
import { useModernLook } from "../../controls/look";
import { Notice } from "../../controls/Notice";
import { PopupMenu } from "../../controls/PopupMenu";
import { parseStoredEdits } from "../../format/pictureEdits";
import { usePreference } from "../../prefs/settingsStore";
import { usePictureUrl, type PortraitRow } from "../../records/PersonPortrait";
import { ChoosePortraitDialog } from "./ChoosePortraitDialog";
import { portraitBox, portraitInitials, portraitLayout, type Size } from "./portraitLayout";
import "./portrait.css";

export const NOT_A_PICTURE = "A portrait must be a picture (JPEG, PNG, GIF, BMP or WebP).";

export interface PortraitControlProps {
  personId: number;
  name: string;
  sex: string | null | undefined;
  size: number;
  revision: number;
}

function Picture({ url, edits, box }: { url: string; edits: string | null | undefined; box: Size }) {
  const [fill] = usePreference("general.cropPortrait");
  const [natural, setNatural] = useState<Size | null>(null);
  const layout = natural && portraitLayout(natural, parseStoredEdits(edits), box, Boolean(fill));
  return (
    <span className="portrait-window" style={layout ? layout.window : { width: 0, height: 0 }}>
      <img
        className="portrait-picture"
        src={url}
        alt="Portrait"
        onLoad={(event) => setNatural({ width: event.currentTarget.naturalWidth, height: event.currentTarget.naturalHeight })}
        style={
          layout
            ? {
                left: layout.picture.left,
                top: layout.picture.top,
                width: layout.picture.width,
                height: layout.picture.height,
                transformOrigin: `${layout.picture.origin.x}px ${layout.picture.origin.y}px`,
                transform: `rotate(${layout.rotation}deg)`,
              }
            : undefined
        }
      />
    </span>
  );
}

export function PortraitControl({ personId, name, sex, size, revision }: PortraitControlProps) {
  const modern = useModernLook();
  const portraits = useCommandQuery<PortraitRow[]>("person_portraits", { personIds: [personId], includePrivate: true }, revision);
  const first = portraits.data?.[0] ?? null;
  const url = usePictureUrl(first?.media_id ?? null);
  const [choosing, setChoosing] = useState(false);
  const [refused, setRefused] = useState<string | null>(null);
  const action = useCommandAction();
  const box = portraitBox(size, modern);

  const addNew = () =>
    void action.run(async () => {
      setRefused(null);
      const path = await invoke<string | null>("choose_path", { kind: "media", save: false });
      if (!path) return;
      if (!isPortraitImage(path)) {
        setRefused(NOT_A_PICTURE);
        return;
      }
      await invoke("media_add", { sourcePath: path, target: { kind: "person", id: personId }, caption: null, portrait: true });
    });
  const remove = () => void action.run(() => invoke("set_person_portrait", { personId, mediaId: null }));
  const face = first && url ? <Picture url={url} edits={first.edits} box={box} /> : modern ? <span className="portrait-initials" style={{ fontSize: size * 0.36 }}>{portraitInitials(name)}</span> : <Silhouette sex={sex?.toLowerCase()} size={size} />;
  return (
    <div className="portrait-control">
      <PopupMenu
        className="portrait-menu"
        contextMenu
        disabled={action.busy}
        tooltip={`${first ? "Portrait" : "Add a portrait"} — click for picture options`}
        ariaLabel={first ? "Portrait" : "Add a portrait"}
        content={
          <span className={modern ? "portrait-frame modern" : "portrait-frame"} style={box}>
            {face}
          </span>
        }
        entries={[
          { label: "Add New Picture…", action: addNew },
          { label: "Link to Existing Picture…", action: () => setChoosing(true) },
          "separator",
          { label: "Remove Picture", disabled: !first, action: remove },
        ]}
      />
      <Notice error={refused ?? action.error ?? portraits.error} onDismiss={() => {
          setRefused(null);
          action.clearError();
        }} />
      {choosing && <ChoosePortraitDialog personId={personId} name={name} revision={revision} onClose={() => setChoosing(false)} />}
    </div>
  );
}
