// The media views' two picture caches: the thumbnails drawn for the collection and the file
// bytes behind the latest previews. Both are keyed by media id and so belong to one tree; the
// shell empties them whenever the window's tree changes.

// Keeps at most `capacity` values; the one longest unused is dropped first. A dropped or
// replaced value is handed to `release` (a thumbnail's object URL is revoked there).
export class BoundedCache<K, V> {
  private readonly entries = new Map<K, V>();

  constructor(
    readonly capacity: number,
    private readonly release: (value: V) => void = () => {},
  ) {}

  get size(): number {
    return this.entries.size;
  }

  get(key: K): V | undefined {
    if (!this.entries.has(key)) return undefined;
    const value = this.entries.get(key) as V;
    // Map keeps insertion order: inserting again makes it the newest.
    this.entries.delete(key);
    this.entries.set(key, value);
    return value;
  }

  set(key: K, value: V): void {
    const before = this.entries.get(key);
    if (this.entries.delete(key) && before !== value) this.release(before as V);
    this.entries.set(key, value);
    for (const [oldest, dropped] of this.entries) {
      if (this.entries.size <= this.capacity) break;
      this.entries.delete(oldest);
      this.release(dropped);
    }
  }

  clear(): void {
    const values = [...this.entries.values()];
    this.entries.clear();
    for (const value of values) this.release(value);
  }
}

export const THUMBNAIL_LIMIT = 300;
export const PREVIEW_FILE_LIMIT = 6;

// A relinked file (new guid) or re-cropped picture (new edits) is another thumbnail.
export function thumbnailKey(id: number, guid: string | null, edits: string | null): string {
  return JSON.stringify([id, guid, edits]);
}

// Object URLs of JPEG thumbnails, by `thumbnailKey`.
export const thumbnailCache = new BoundedCache<string, string>(THUMBNAIL_LIMIT, (url) => URL.revokeObjectURL(url));

// A file's bytes for the previews shown last, by `previewFileKey` (or a bare media id).
export const previewFileCache = new BoundedCache<number | string, Uint8Array>(PREVIEW_FILE_LIMIT);

// A relinked or renamed file is another file.
export function previewFileKey(id: number, guid: string | null, fileName: string): string {
  return JSON.stringify([id, guid, fileName]);
}

export function emptyMediaCaches(): void {
  thumbnailCache.clear();
  previewFileCache.clear();
}
