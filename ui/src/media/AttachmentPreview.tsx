// A media item's file shown in the page: a picture drawn with its crop and rotation, a PDF's
// pages, or a text file as plain text. No file's content ever becomes markup or a frame.
import { useEffect, useRef, useState } from "react";
import { failureText, invoke } from "../backend/bridge";
import { previewFileCache, previewFileKey } from "../backend/mediaCaches";
import { PdfPreview } from "../controls/PdfPreview";
import { previewBlob } from "./drawing";
import { isDefaultEdits, parseStoredEdits, type ImageEdits } from "./imageEdits";
import { noPreviewText, previewType, type MediaRow } from "./mediaModel";

type Loaded<T> = { value: T } | { failure: string } | null;

// The file's bytes, from the cache of the last files shown when it is there.
export function useMediaBytes(item: MediaRow, wanted: boolean): Loaded<Uint8Array> {
  const key = previewFileKey(item.id, item.guid, item.file_name);
  const [loaded, setLoaded] = useState<{ key: string; result: Loaded<Uint8Array> } | null>(null);
  useEffect(() => {
    if (!wanted || previewFileCache.get(key)) return;
    let current = true;
    invoke<ArrayBuffer>("media_file", { id: item.id }).then(
      (buffer) => {
        const bytes = new Uint8Array(buffer);
        previewFileCache.set(key, bytes);
        if (current) setLoaded({ key, result: { value: bytes } });
      },
      (failure) => current && setLoaded({ key, result: { failure: failureText(failure) } }),
    );
    return () => {
      current = false;
    };
  }, [key, item.id, wanted]);
  const cached = wanted ? previewFileCache.get(key) : undefined;
  if (cached) return { value: cached };
  return loaded?.key === key ? loaded.result : null;
}

// A picture file as an object URL, drawn with the edits unless they are the default.
export function usePictureUrl(bytes: Uint8Array | null, mime: string, edits: ImageEdits): Loaded<string> {
  const editsKey = JSON.stringify(edits);
  const [drawn, setDrawn] = useState<{ bytes: Uint8Array; editsKey: string; result: Loaded<string> } | null>(null);
  useEffect(() => {
    if (!bytes) return;
    let current = true;
    let url: string | null = null;
    const shown = JSON.parse(editsKey) as ImageEdits;
    const blob = isDefaultEdits(shown) ? Promise.resolve(new Blob([bytes as BlobPart], { type: mime })) : previewBlob(bytes, mime, shown);
    blob.then(
      (made) => {
        if (!current) return;
        url = URL.createObjectURL(made);
        setDrawn({ bytes, editsKey, result: { value: url } });
      },
      (failure) => current && setDrawn({ bytes, editsKey, result: { failure: failureText(failure) } }),
    );
    return () => {
      current = false;
      if (url) URL.revokeObjectURL(url);
    };
  }, [bytes, mime, editsKey]);
  return drawn && drawn.bytes === bytes && drawn.editsKey === editsKey ? drawn.result : null;
}

function PreviewFailure({ text }: { text: string }) {
  return (
    <p className="media-preview-note" role="alert">
      Could not show this file. {text}
    </p>
  );
}

function PicturePreview({ item, bytes, mime, edits }: { item: MediaRow; bytes: Uint8Array; mime: string; edits: ImageEdits }) {
  const url = usePictureUrl(bytes, mime, edits);
  const image = useRef<HTMLImageElement>(null);
  const shown = url !== null && "value" in url ? url.value : null;
  // The engine decodes a picture on its own threads ahead of its first paint, so that one not
  // yet seen (the slideshow's next slide) shows without a decode in that frame.
  useEffect(() => void image.current?.decode().catch(() => {}), [shown]);
  if (url === null) return <p className="media-preview-note">Loading preview…</p>;
  if ("failure" in url) return <PreviewFailure text={url.failure} />;
  return <img ref={image} className="media-preview-picture" src={url.value} alt={item.caption?.trim() || "Research attachment"} />;
}

function TextPreview({ bytes }: { bytes: Uint8Array }) {
  const [text] = useState(() => new TextDecoder("utf-8", { fatal: false }).decode(bytes));
  return <pre className="media-preview-text">{text}</pre>;
}

function PdfPages({ bytes }: { bytes: Uint8Array }) {
  const [failure, setFailure] = useState<string | null>(null);
  if (failure) return <PreviewFailure text={failure} />;
  return <PdfPreview bytes={bytes} zoom={0} printing={false} onError={setFailure} />;
}

export function AttachmentPreview({ item, edits }: { item: MediaRow; edits?: ImageEdits | null }) {
  const mime = previewType(item.file_name);
  const bytes = useMediaBytes(item, item.exists && mime !== null);
  if (!item.exists) return <p className="media-preview-note">File not found. Relink this attachment to restore its local preview.</p>;
  if (mime === null) return <p className="media-preview-note">{`${noPreviewText(item.file_name)}. The attachment is kept; open it in another application to view it.`}</p>;
  if (bytes === null) return <p className="media-preview-note">Loading preview…</p>;
  if ("failure" in bytes) return <PreviewFailure text={bytes.failure} />;
  if (mime.startsWith("image/")) return <PicturePreview item={item} bytes={bytes.value} mime={mime} edits={edits ?? parseStoredEdits(item.edits)} />;
  return (
    <section className="media-document" aria-label="Document preview">
      {mime === "application/pdf" ? <PdfPages bytes={bytes.value} /> : <TextPreview bytes={bytes.value} />}
    </section>
  );
}
