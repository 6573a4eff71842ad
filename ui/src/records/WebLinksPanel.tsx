// The web links of one record: a small form to add one, and a table whose names and
// addresses are edited in place.
import { useEffect, useState } from "react";
import { failureText, invoke } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import { cellKeys } from "./cellKeys";
import { capitalised, kindWord, type LinkTarget, type WebLink } from "./model";

// Only these open in the browser; anything else is copied by hand.
export function canOpen(url: string): boolean {
  return /^https?:\/\/[^/\s]/i.test(url);
}

function LinkRow({ link, onSaved, onFailed, onDelete, onOpen }: { link: WebLink; onSaved: () => void; onFailed: (text: string) => void; onDelete: () => void; onOpen: () => void }) {
  const [title, setTitle] = useState(link.title ?? "");
  const [url, setUrl] = useState(link.url);
  useEffect(() => {
    setTitle(link.title ?? "");
    setUrl(link.url);
  }, [link.title, link.url]);

  const leave = () => {
    const name = title.trim();
    const address = url.trim();
    if (name === (link.title ?? "").trim() && address === link.url.trim()) return;
    if (address === "") {
      setUrl(link.url);
      return;
    }
    // A failed save keeps the typed texts with the failure, so that nothing typed is lost.
    invoke("save_web_link", { id: link.id, target: null, title: name, url: address }).then(onSaved, (failure) => onFailed(failureText(failure)));
  };
  const onKeyDown = cellKeys((field) => {
    setTitle(link.title ?? "");
    setUrl(link.url);
    // The restored texts are in place before the field is left.
    queueMicrotask(() => field.blur());
  });
  const openable = canOpen(link.url);
  return (
    <tr>
      <td>
        <input type="text" aria-label="Web link name" placeholder={link.url} value={title} onChange={(event) => setTitle(event.currentTarget.value)} onBlur={leave} onKeyDown={onKeyDown} />
      </td>
      <td>
        <input type="text" aria-label={`Web address for ${link.title?.trim() || link.url}`} value={url} onChange={(event) => setUrl(event.currentTarget.value)} onBlur={leave} onKeyDown={onKeyDown} />
      </td>
      <td className="row-actions">
        <button type="button" disabled={!openable} title={openable ? "Open in your web browser" : "Only http and https links can be opened"} onClick={onOpen}>
          Go
        </button>
        <button type="button" onClick={onDelete}>
          Delete
        </button>
      </td>
    </tr>
  );
}

export function WebLinksPanel({ target, links, onChanged }: { target: LinkTarget; links: WebLink[]; onChanged: () => void }) {
  const [name, setName] = useState("");
  const [address, setAddress] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [openError, setOpenError] = useState<string | null>(null);
  const word = kindWord(target.kind);

  const add = async () => {
    setBusy(true);
    setError(null);
    try {
      await invoke("save_web_link", { id: null, target, title: name.trim(), url: address.trim() });
      setName("");
      setAddress("");
      onChanged();
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      setBusy(false);
    }
  };
  const remove = (link: WebLink) => {
    if (!globalThis.confirm(`Delete the web link “${link.title?.trim() || link.url}”? You can undo this with Ctrl+Z.`)) return;
    invoke("delete_web_link", { id: link.id }).then(onChanged, (failure) => setError(failureText(failure)));
  };
  const open = (link: WebLink) => {
    setOpenError(null);
    invoke("open_web_link", { id: link.id }).catch((failure) => setOpenError(failureText(failure)));
  };

  return (
    <div className="web-links-panel">
      <form
        className="web-link-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (!busy && address.trim() !== "") void add();
        }}
      >
        <input type="text" placeholder="Name" aria-label="New web link name" value={name} onChange={(event) => setName(event.currentTarget.value)} />
        <input type="text" placeholder="Web address, e.g. https://example.org" aria-label="New web link address" value={address} onChange={(event) => setAddress(event.currentTarget.value)} />
        <button type="submit" disabled={busy || address.trim() === ""}>
          New
        </button>
      </form>
      <Notice error={error} onDismiss={() => setError(null)} />
      <Notice error={openError} onDismiss={() => setOpenError(null)} />
      {links.length === 0 ? (
        <div className="empty-state">
          <h4>{`${capitalised(word)} web links`}</h4>
          <p>{`Type a name and web address above and click New to add a link to this ${word}.`}</p>
        </div>
      ) : (
        <table className="web-links-table">
          <thead>
            <tr>
              <th>Name</th>
              <th>Web Address</th>
              <th aria-label="Actions" />
            </tr>
          </thead>
          <tbody>
            {links.map((link) => (
              <LinkRow key={link.id} link={link} onSaved={onChanged} onFailed={setError} onDelete={() => remove(link)} onOpen={() => open(link)} />
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
