// The collection's thumbnails: made for pictures near the view only, one at a time, each in a
// task of its own so that a frame due meanwhile is painted first, kept in the shared thumbnail
// cache. A
// failure is remembered only by this maker, so the next showing of the collection tries again.
import { invoke } from "../backend/bridge";
import { thumbnailCache, thumbnailKey } from "../backend/mediaCaches";
import { thumbnailBlob } from "./drawing";
import { parseStoredEdits } from "./imageEdits";
import { previewType, type MediaRow } from "./mediaModel";

// How far outside the visible area a picture still gets its thumbnail.
export const THUMBNAIL_MARGIN = 300;

export function nearView(top: number, bottom: number, viewTop: number, viewBottom: number, margin = THUMBNAIL_MARGIN): boolean {
  return bottom >= viewTop - margin && top <= viewBottom + margin;
}

export function itemThumbnailKey(item: MediaRow): string {
  return thumbnailKey(item.id, item.guid, item.edits);
}

export type ThumbnailState = { url: string } | "loading" | "failed";

export interface ThumbnailWork {
  // The thumbnail's JPEG as an object URL.
  make: (item: MediaRow) => Promise<string>;
  // Runs the next piece of work in a task of its own.
  nextFrame: (run: () => void) => void;
}

async function makeThumbnail(item: MediaRow): Promise<string> {
  const bytes = new Uint8Array(await invoke<ArrayBuffer>("media_file", { id: item.id }));
  const blob = await thumbnailBlob(bytes, previewType(item.file_name) ?? "", parseStoredEdits(item.edits));
  return URL.createObjectURL(blob);
}

export const BROWSER_WORK: ThumbnailWork = {
  make: makeThumbnail,
  nextFrame: (run) => setTimeout(run, 0),
};

export class ThumbnailMaker {
  private readonly wanted = new Map<string, MediaRow>();
  private readonly failed = new Set<string>();
  private readonly listeners = new Set<() => void>();
  private running = false;
  private stopped = false;

  constructor(private readonly work: ThumbnailWork = BROWSER_WORK) {}

  state(item: MediaRow): ThumbnailState {
    const key = itemThumbnailKey(item);
    const url = thumbnailCache.get(key);
    if (url) return { url };
    return this.failed.has(key) ? "failed" : "loading";
  }

  // The pictures near the view now; those that left it before their turn are dropped.
  want(items: readonly MediaRow[]): void {
    this.wanted.clear();
    for (const item of items) {
      const key = itemThumbnailKey(item);
      if (!this.failed.has(key) && thumbnailCache.get(key) === undefined) this.wanted.set(key, item);
    }
    if (!this.running && this.wanted.size > 0) this.schedule();
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // While the collection is shown; a view shown again (as React's checks do) resumes.
  start(): void {
    this.stopped = false;
  }

  stop(): void {
    this.stopped = true;
    this.wanted.clear();
  }

  private schedule(): void {
    this.running = true;
    this.work.nextFrame(() => void this.step());
  }

  private async step(): Promise<void> {
    const next = this.wanted.entries().next();
    if (this.stopped || next.done) {
      this.running = false;
      return;
    }
    const [key, item] = next.value;
    this.wanted.delete(key);
    try {
      const url = await this.work.make(item);
      if (this.stopped) URL.revokeObjectURL(url);
      else thumbnailCache.set(key, url);
    } catch {
      this.failed.add(key);
    }
    if (this.stopped) {
      this.running = false;
      return;
    }
    for (const listener of this.listeners) listener();
    this.schedule();
  }
}
