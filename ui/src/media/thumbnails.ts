// The collection's thumbnails: made for pictures near the view only, kept in the shared
// thumbnail cache. The next few pictures are fetched and decoded ahead while one thumbnail at a
// time is drawn, each in a task of its own so that a frame due meanwhile is painted first. The
// back end sends a JPEG already scaled down as far as the thumbnail allows, so that the page
// decodes a small picture, not the photograph. A failure is remembered only by this maker, so
// the next showing of the collection tries again.
import { invoke } from "../backend/bridge";
import { thumbnailCache, thumbnailKey } from "../backend/mediaCaches";
import { loadPicture, THUMBNAIL_SIZE, thumbnailBlob } from "./drawing";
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

// How many pictures are fetched and decoded ahead of the one being drawn.
export const LOOK_AHEAD = 8;

export interface ThumbnailWork<P> {
  // The picture's file fetched and decoded; several may be under way at once.
  load: (item: MediaRow) => Promise<P>;
  // The thumbnail's JPEG as an object URL.
  draw: (picture: P, item: MediaRow) => Promise<string>;
  // Runs the next piece of work in a task of its own.
  nextFrame: (run: () => void) => void;
}

export type ThumbnailRequest = {
  id: number;
  size: number;
  // The fractions of the picture's width and height that its crop keeps.
  keptWidth: number;
  keptHeight: number;
};

// What `media_thumbnail` is asked for: enough pixels for the thumbnail of the part drawn.
export function thumbnailRequest(item: MediaRow): ThumbnailRequest {
  const edits = parseStoredEdits(item.edits);
  return { id: item.id, size: THUMBNAIL_SIZE, keptWidth: 1 - edits.left - edits.right, keptHeight: 1 - edits.top - edits.bottom };
}

async function loadItem(item: MediaRow): Promise<HTMLImageElement> {
  const bytes = new Uint8Array(await invoke<ArrayBuffer>("media_thumbnail", thumbnailRequest(item)));
  return loadPicture(bytes, previewType(item.file_name) ?? "");
}

async function drawItem(picture: HTMLImageElement, item: MediaRow): Promise<string> {
  return URL.createObjectURL(thumbnailBlob(picture, parseStoredEdits(item.edits)));
}

export const BROWSER_WORK: ThumbnailWork<HTMLImageElement> = {
  load: loadItem,
  draw: drawItem,
  nextFrame: (run) => setTimeout(run, 0),
};

interface Loading<P> {
  item: MediaRow;
  picture: Promise<P>;
}

export class ThumbnailMaker<P> {
  // Near the view and not yet started, in the view's order.
  private readonly wanted = new Map<string, MediaRow>();
  private readonly loading = new Map<string, Loading<P>>();
  // The one whose turn it is, awaiting its picture or drawn.
  private drawing: string | null = null;
  private readonly failed = new Set<string>();
  private readonly listeners = new Set<() => void>();
  private running = false;
  private stopped = false;

  constructor(private readonly work: ThumbnailWork<P>) {}

  state(item: MediaRow): ThumbnailState {
    const key = itemThumbnailKey(item);
    const url = thumbnailCache.get(key);
    if (url) return { url };
    return this.failed.has(key) ? "failed" : "loading";
  }

  // The pictures near the view now; those that left it before their turn are dropped.
  want(items: readonly MediaRow[]): void {
    this.wanted.clear();
    const near = new Set<string>();
    for (const item of items) {
      const key = itemThumbnailKey(item);
      near.add(key);
      if (this.started(key) || this.failed.has(key) || thumbnailCache.get(key) !== undefined) continue;
      this.wanted.set(key, item);
    }
    for (const key of this.loading.keys()) if (!near.has(key)) this.loading.delete(key);
    if (!this.running && this.wanted.size + this.loading.size > 0) this.schedule();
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
    this.loading.clear();
  }

  private schedule(): void {
    this.running = true;
    this.work.nextFrame(() => void this.step());
  }

  private started(key: string): boolean {
    return key === this.drawing || this.loading.has(key);
  }

  private loadAhead(): void {
    for (const [key, item] of this.wanted) {
      if (this.loading.size >= LOOK_AHEAD) break;
      this.wanted.delete(key);
      const picture = this.work.load(item);
      // A picture dropped before its turn is never awaited; its failure is nobody's.
      picture.catch(() => {});
      this.loading.set(key, { item, picture });
    }
  }

  private async step(): Promise<void> {
    if (!this.stopped) this.loadAhead();
    const next = this.loading.entries().next();
    if (this.stopped || next.done) {
      this.running = false;
      return;
    }
    const [key, { item, picture }] = next.value;
    this.loading.delete(key);
    this.drawing = key;
    try {
      const url = await this.work.draw(await picture, item);
      if (this.stopped) URL.revokeObjectURL(url);
      else thumbnailCache.set(key, url);
    } catch {
      this.failed.add(key);
    }
    this.drawing = null;
    if (this.stopped) {
      this.running = false;
      return;
    }
    for (const listener of this.listeners) listener();
    this.schedule();
  }
}
