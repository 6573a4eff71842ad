// The pictures of a report, prepared in the page for the report engine: each media item's file
// through `media_preview`, decoded, drawn on white at most 1600 pixels on its longer side (with
// the item's crop and rotation when the caller gives them) and encoded as JPEG. At most four load
// at a time; up to 120 are kept for reuse, those of the open reports first. A picture that cannot
// be loaded is null: the report says it is unavailable.
import { invoke } from "../backend/bridge";
import { drawEdited } from "../format/pictureDrawing";
import { DEFAULT_EDITS, isDefaultEdits, type ImageEdits } from "../format/pictureEdits";
import type { ReportModel } from "./reportModel";

export const LONGEST_SIDE = 1600;
export const JPEG_QUALITY = 0.92;
export const KEPT = 120;
export const AT_ONCE = 4;

export type Picture = Uint8Array | null;
export type Pictures = Record<number, Picture>;

export interface PictureSource {
  // The item's file and its MIME type; rejects when the file is missing or has no preview.
  read(mediaId: number): Promise<{ mime: string; bytes: Uint8Array }>;
  // The file cropped and turned as the edits say, as a JPEG on white, at most LONGEST_SIDE
  // pixels on its longer side.
  encode(file: Blob, edits: ImageEdits): Promise<Uint8Array>;
}

// Media items a model draws, each once, in the order they appear.
export function picturesOf(model: ReportModel): number[] {
  const ids = model.blocks.flatMap((block) => (block.type === "groups" ? block.groups.flatMap((group) => (group.picture ? [group.picture.mediaId] : [])) : []));
  return [...new Set(ids)];
}

// A picture is kept by its item and its edits: a re-cropped item is another picture.
function pictureKey(id: number, edits: ImageEdits): string {
  return isDefaultEdits(edits) ? String(id) : JSON.stringify([id, edits.rotation, edits.left, edits.top, edits.right, edits.bottom]);
}

export class PictureStore {
  // By `pictureKey`; insertion order is the order of last use.
  private readonly kept = new Map<string, Promise<Picture>>();
  private readonly open = new Map<string, Set<string>>();
  private running = 0;
  private readonly waiting: (() => void)[] = [];

  constructor(private readonly source: PictureSource) {}

  // The pictures of one open report, each item drawn with its edits (none when not given); they
  // are kept before others until the report is released.
  async load(reportId: string, ids: readonly number[], edits: ReadonlyMap<number, ImageEdits> = new Map()): Promise<Pictures> {
    const editsOf = (id: number) => edits.get(id) ?? DEFAULT_EDITS;
    this.open.set(reportId, new Set(ids.map((id) => pictureKey(id, editsOf(id)))));
    const entries = await Promise.all(ids.map(async (id) => [id, await this.picture(id, editsOf(id))] as const));
    this.trim();
    return Object.fromEntries(entries);
  }

  release(reportId: string): void {
    this.open.delete(reportId);
    this.trim();
  }

  private picture(id: number, edits: ImageEdits): Promise<Picture> {
    const key = pictureKey(id, edits);
    let picture = this.kept.get(key);
    if (picture) this.kept.delete(key);
    else picture = this.limited(() => this.prepare(id, edits));
    this.kept.set(key, picture);
    // A file that could not be read may be mended: it is asked for again next time.
    const asked = picture;
    void asked.then((result) => result === null && this.kept.get(key) === asked && this.kept.delete(key));
    return picture;
  }

  private async prepare(id: number, edits: ImageEdits): Promise<Picture> {
    try {
      const file = await this.source.read(id);
      if (!file.mime.startsWith("image/")) return null;
      return await this.source.encode(new Blob([file.bytes as BlobPart], { type: file.mime }), edits);
    } catch {
      return null;
    }
  }

  private async limited<T>(work: () => Promise<T>): Promise<T> {
    if (this.running >= AT_ONCE) await new Promise<void>((go) => this.waiting.push(go));
    this.running += 1;
    try {
      return await work();
    } finally {
      this.running -= 1;
      this.waiting.shift()?.();
    }
  }

  // Drops the least recently used pictures beyond the limit, those of no open report first.
  private trim(): void {
    const inUse = (key: string) => [...this.open.values()].some((keys) => keys.has(key));
    for (const pass of [false, true]) {
      for (const key of [...this.kept.keys()]) {
        if (this.kept.size <= KEPT) return;
        if (pass || !inUse(key)) this.kept.delete(key);
      }
    }
  }
}

async function encodeJpeg(file: Blob, longest: number, edits: ImageEdits): Promise<Uint8Array> {
  const bitmap = await createImageBitmap(file);
  try {
    const drawn = drawEdited(bitmap, edits, longest);
    // A JPEG has no transparency: what the picture leaves clear is white, not black.
    const canvas = document.createElement("canvas");
    canvas.width = drawn.width;
    canvas.height = drawn.height;
    const context = canvas.getContext("2d");
    if (!context) throw new Error("No drawing context");
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.drawImage(drawn, 0, 0);
    const blob = await new Promise<Blob | null>((done) => canvas.toBlob(done, "image/jpeg", JPEG_QUALITY));
    if (!blob) throw new Error("The picture could not be encoded");
    return new Uint8Array(await blob.arrayBuffer());
  } finally {
    bitmap.close();
  }
}

// Files through `media_preview`, encoded at most `longest` pixels on their longer side.
function bridgeSource(longest: number): PictureSource {
  return {
    async read(mediaId) {
      const preview = await invoke<{ mime: string; bytes: number[] }>("media_preview", { id: mediaId });
      return { mime: preview.mime, bytes: Uint8Array.from(preview.bytes) };
    },
    encode: (file, edits) => encodeJpeg(file, longest, edits),
  };
}

// The window's one store, shared by its report views.
export const reportPictures = new PictureStore(bridgeSource(LONGEST_SIDE));

// Portraits in chart boxes are at most two inches wide: 400 pixels is 150 dots an inch and more.
export const PORTRAIT_SIDE = 400;
export const chartPortraits = new PictureStore(bridgeSource(PORTRAIT_SIDE));
