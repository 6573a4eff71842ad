// The book's files kept in the engine across compositions. A book is composed again at every
// change, and its files (pictures, the drawn pages of PDF files, report pictures, portraits) come
// to megabytes, each post of them a copy on the window's thread: the window sends only the files
// the engine does not hold as they are, and the engine keeps those of the newest composition.

// One kind of file by id: every id the composition uses, and the files the engine lacks.
export interface FilesUpdate<T> {
  ids: number[];
  fresh: Record<number, T>;
}

// The window's side: what the engine holds of one kind of file. `same` tells whether a file is
// the one sent before (the caches give the same bytes while they keep a file).
export class FilesSent<T> {
  private sent = new Map<number, T>();

  constructor(private readonly same: (before: T, now: T) => boolean = Object.is) {}

  // The update that gives the engine `files`; the engine is taken to hold them from now on.
  update(files: Readonly<Record<number, T>>): FilesUpdate<T> {
    const ids = Object.keys(files).map(Number);
    const fresh: Record<number, T> = {};
    for (const id of ids) {
      if (!this.sent.has(id) || !this.same(this.sent.get(id) as T, files[id] as T)) fresh[id] = files[id] as T;
    }
    this.sent = new Map(ids.map((id) => [id, files[id] as T]));
    return { ids, fresh };
  }
}

// The engine's side: the files of the newest composition, the update applied to those held.
export class FilesHeld<T> {
  private held = new Map<number, T>();

  apply(update: FilesUpdate<T>): Record<number, T> {
    this.held = new Map(update.ids.map((id) => [id, id in update.fresh ? (update.fresh[id] as T) : (this.held.get(id) as T)]));
    return Object.fromEntries(this.held);
  }
}
