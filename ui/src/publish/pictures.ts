// The pictures of a report, prepared in the page for the report engine: each media item's file
// through `media_preview`, decoded, drawn on white at most 1600 pixels on its longer side and
// encoded as JPEG. At most four load at a time; up to 120 are kept for reuse, those of the open
// reports first. A picture that cannot be loaded is null: the report says it is unavailable.
import { invoke } from "../backend/bridge";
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
  // The file as a JPEG on white, at most LONGEST_SIDE pixels on its longer side.
  encode(file: Blob): Promise<Uint8Array>;
}

// Media items a model draws, each once, in the order they appear.
export function picturesOf(model: ReportModel): number[] {
  const ids = model.blocks.flatMap((block) => (block.type === "groups" ? block.groups.flatMap((group) => (group.picture ? [group.picture.mediaId] : [])) : []));
  return [...new Set(ids)];
}

export class PictureStore {
  // Insertion order is the order of last use.
  private readonly kept = new Map<number, Promise<Picture>>();
  private readonly open = new Map<string, Set<number>>();
  private running = 0;
  private readonly waiting: (() => void)[] = [];

  constructor(private readonly source: PictureSource) {}

  // The pictures of one open report; they are kept before others until the report is released.
  async load(reportId: string, ids: readonly number[]): Promise<Pictures> {
    this.open.set(reportId, new Set(ids));
    const entries = await Promise.all(ids.map(async (id) => [id, await this.picture(id)] as const));
    this.trim();
    return Object.fromEntries(entries);
  }

  release(reportId: string): void {
    this.open.delete(reportId);
    this.trim();
  }

  private picture(id: number): Promise<Picture> {
    let picture = this.kept.get(id);
    if (picture) this.kept.delete(id);
    else picture = this.limited(() => this.prepare(id));
    this.kept.set(id, picture);
    // A file that could not be read may be mended: it is asked for again next time.
    const asked = picture;
    void asked.then((result) => result === null && this.kept.get(id) === asked && this.kept.delete(id));
    return picture;
  }

  private async prepare(id: number): Promise<Picture> {
    try {
      const file = await this.source.read(id);
      if (!file.mime.startsWith("image/")) return null;
      return await this.source.encode(new Blob([file.bytes as BlobPart], { type: file.mime }));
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
    const inUse = (id: number) => [...this.open.values()].some((ids) => ids.has(id));
    for (const pass of [false, true]) {
      for (const id of [...this.kept.keys()]) {
        if (this.kept.size <= KEPT) return;
        if (pass || !inUse(id)) this.kept.delete(id);
      }
    }
  }
}

async function encodeJpeg(file: Blob, longest: number): Promise<Uint8Array> {
  const bitmap = await createImageBitmap(file);
  try {
    const scale = Math.min(1, longest / Math.max(bitmap.width, bitmap.height));
    const canvas = document.createElement("canvas");
    canvas.width = Math.max(1, Math.round(bitmap.width * scale));
    canvas.height = Math.max(1, Math.round(bitmap.height * scale));
    const context = canvas.getContext("2d");
    if (!context) throw new Error("No drawing context");
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.drawImage(bitmap, 0, 0, canvas.width, canvas.height);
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
    encode: (file) => encodeJpeg(file, longest),
  };
}

// The window's one store, shared by its report views.
export const reportPictures = new PictureStore(bridgeSource(LONGEST_SIDE));

// Portraits in chart boxes are at most two inches wide: 400 pixels is 150 dots an inch and more.
export const PORTRAIT_SIDE = 400;
export const chartPortraits = new PictureStore(bridgeSource(PORTRAIT_SIDE));
