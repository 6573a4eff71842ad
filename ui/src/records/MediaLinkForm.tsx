// The form above a media list: "New…" asks for a file, "Link" copies it into the tree and links
// it to the record.
import { useState } from "react";
import { invoke, type CommandAction } from "../backend/bridge";
import type { LinkTarget } from "./model";

export function MediaLinkForm({ target, label, placeholder, action }: { target: LinkTarget; label: string; placeholder: string; action: CommandAction }) {
  const [path, setPath] = useState("");
  const browse = async () => {
    const chosen = await action.run(() => invoke<string | null>("choose_path", { kind: "media", save: false }));
    if (chosen) setPath(chosen);
  };
  const link = async () => {
    const added = await action.run(() => invoke("media_add", { sourcePath: path.trim(), target, caption: null }));
    if (added !== undefined) setPath("");
  };
  return (
    <form
      className="media-link-form"
      onSubmit={(event) => {
        event.preventDefault();
        if (!action.busy && path.trim() !== "") void link();
      }}
    >
      <button type="button" disabled={action.busy} onClick={() => void browse()}>
        New…
      </button>
      <input type="text" aria-label={label} placeholder={placeholder} value={path} onChange={(event) => setPath(event.currentTarget.value)} />
      <button type="submit" disabled={action.busy || path.trim() === ""}>
        Link
      </button>
    </form>
  );
}
