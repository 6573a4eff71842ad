// The composer's side of the book engine: loads the tree's data into it (and shows what the engine
// gives back of it), composes the book again
// a moment after the last change (plan, then the files it needs, then the PDF), ignores results
// a newer change has overtaken, and drafts stories.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { datePreferences } from "../../format/dateDisplay";
import { usePreference } from "../../prefs/settingsStore";
import { loadPortraits } from "../charts/portraits";
import { chartPortraits, reportPictures, type Picture } from "../pictures";
import type { ReportData, TreeLoad } from "../reportData";
import { bookPictures, PdfPageCache } from "./bookFiles";
import { connectBookEngine, type BookConnection } from "./bookClient";
import type { Prepared } from "./bookDocument";
import type { BookFiles, BookReply, FileUpdates } from "./bookEngine";
import type { Book } from "./bookModel";
import { FilesSent } from "./heldFiles";
import type { MaskedPlace, Withheld } from "./bookPlan";
import type { Story } from "./storyDraft";

export const COMPOSE_DELAY_MS = 180;

export interface Composing {
  // The loaded tree's data as the window reads it (pageView), once the engine has it, or why
  // the engine could not read it.
  data: ReportData | null;
  loadFailure: string | null;
  // The book's name as printed, hidden people's names masked.
  name: string | null;
  withheld: Withheld[];
  masked: MaskedPlace[];
  pdf: Uint8Array | null;
  progress: ProgressSource;
  // Whether a change waits for its PDF.
  pending: boolean;
  failure: string | null;
  retry: () => void;
  // Hands the tree's data to the engine, which answers with `data` or `loadFailure`; the composer
  // need not keep it (the snapshot's texts run to a hundred megabytes and more).
  load: (tree: TreeLoad) => void;
  // Loads fresh data and drafts the person's story from it.
  draftStory: (tree: TreeLoad, book: Book, personId: number) => Promise<Story | null>;
}

// The share of the PDF made so far, or null. It changes at every twentieth of the way: only the
// line of news showing it is drawn again for it, not the composer's panes.
export interface ProgressSource {
  read: () => number | null;
  watch: (listener: () => void) => () => void;
}

function progressSource(): ProgressSource & { set: (share: number | null) => void } {
  let share: number | null = null;
  const listeners = new Set<() => void>();
  return {
    read: () => share,
    watch: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    set: (next) => {
      if (next === share) return;
      share = next;
      for (const listener of listeners) listener();
    },
  };
}

export const useProgress = (source: ProgressSource) => useSyncExternalStore(source.watch, source.read);

// What an engine holds of the book's files; portraits by person. A picture's bytes stay the
// same while the picture store keeps it.
type SentFiles = ReturnType<typeof sentFiles>;

function sentFiles() {
  return {
    pictures: new FilesSent<Prepared | null>((before, now) => before?.bytes === now?.bytes),
    pdfPages: new FilesSent<Prepared[] | null>(),
    reportPictures: new FilesSent<Picture>(),
    portraits: new FilesSent<string>(),
  };
}

// Keeps the value shown when the engine gives back the same list again, so the panes showing it
// are not drawn again at every change.
const unlessSame =
  <T,>(next: T) =>
  (before: T) =>
    JSON.stringify(before) === JSON.stringify(next) ? before : next;

let composers = 0;

export function useBookEngine(book: Book, printed: number, currentYear: number): Composing {
  const engine = useRef<BookConnection | null>(null);
  const sent = useRef<SentFiles | null>(null);
  const [data, setData] = useState<ReportData | null>(null);
  const [loadFailure, setLoadFailure] = useState<string | null>(null);
  // The newest plan sent, and whether a change waits to be sent: until then a PDF that comes back
  // is the book before the change, and saving it would save the wrong book.
  const latest = useRef({ plan: 0, next: 0, unsent: false });
  const stories = useRef(new Map<number, { resolve: (story: Story | null) => void; reject: (failure: string) => void }>());
  const owner = useMemo(() => `book-${(composers += 1)}`, []);
  const pdfCache = useMemo(() => new PdfPageCache(), []);
  const [name, setName] = useState<string | null>(null);
  const [withheld, setWithheld] = useState<Withheld[]>([]);
  const [masked, setMasked] = useState<MaskedPlace[]>([]);
  const [pdf, setPdf] = useState<Uint8Array | null>(null);
  const progress = useMemo(progressSource, []);
  const [pending, setPending] = useState(true);
  const [failure, setFailure] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [crop] = usePreference("general.cropPortrait");

  const load = useCallback((next: TreeLoad) => {
    setLoadFailure(null);
    engine.current?.send({ type: "bookLoad", tree: next });
  }, []);

  const sendPdf = useCallback(
    async (id: number, files: BookFiles) => {
      const [pictures, pdfPages, reportPics, portraits] = await Promise.all([
        bookPictures(owner, files.pictures),
        pdfCache.all(files.pdfs),
        reportPictures.load(`${owner}-reports`, files.reportPictures),
        // Boxes whose portraits cannot be read show a silhouette or nothing, as in the designer.
        loadPortraits(`${owner}-portraits`, files.portraits.people, files.portraits.includePrivate).catch(() => [] as [number, string][]),
      ]);
      const held = sent.current;
      if (id !== latest.current.plan || !held) return;
      const updates: FileUpdates = {
        pictures: held.pictures.update(pictures),
        pdfPages: held.pdfPages.update(pdfPages),
        reportPictures: held.reportPictures.update(reportPics),
        portraits: held.portraits.update(Object.fromEntries(portraits)),
      };
      engine.current?.send({ type: "bookPdf", id, printed, files: updates, crop });
    },
    [owner, pdfCache, printed, crop],
  );

  const onReply = useCallback(
    (reply: BookReply) => {
      if (reply.type === "bookStory" || (reply.type === "bookFailed" && stories.current.has(reply.id))) {
        const waiting = stories.current.get(reply.id);
        stories.current.delete(reply.id);
        if (reply.type === "bookStory") waiting?.resolve(reply.story);
        else waiting?.reject(reply.message);
        return;
      }
      if (reply.type === "bookLoaded") {
        setLoadFailure(reply.failure);
        return setData(reply.view);
      }
      if (reply.id !== latest.current.plan && reply.id !== Number.MAX_SAFE_INTEGER) return;
      if (reply.type === "bookPlan") {
        setName(reply.name);
        setWithheld(unlessSame(reply.withheld));
        setMasked(unlessSame(reply.masked));
        void sendPdf(reply.id, reply.files);
      } else if (reply.type === "bookProgress") progress.set(reply.share);
      else if (reply.type === "bookPdf") {
        progress.set(null);
        setPending(latest.current.unsent);
        setPdf(reply.bytes);
      } else {
        progress.set(null);
        setPending(latest.current.unsent);
        setFailure(`Could not compose the book: ${reply.message}`);
      }
    },
    [sendPdf, progress],
  );

  // The engine's listener is set once; it always hears the newest handler.
  const onReplyRef = useRef(onReply);
  onReplyRef.current = onReply;

  // The engine lives as long as the composer.
  useEffect(() => {
    const connection = connectBookEngine();
    engine.current = connection;
    sent.current = sentFiles();
    connection.onReply((reply) => onReplyRef.current(reply));
    return () => {
      reportPictures.release(owner);
      reportPictures.release(`${owner}-reports`);
      chartPortraits.release(`${owner}-portraits`);
      connection.close();
      engine.current = null;
    };
  }, [owner]);

  useLayoutEffect(() => {
    if (!data) return;
    setPending(true);
    latest.current.unsent = true;
    const timer = setTimeout(() => {
      const id = ++latest.current.next;
      latest.current.plan = id;
      latest.current.unsent = false;
      setFailure(null);
      engine.current?.send({ type: "bookPlan", id, request: { book, currentYear, prefs: datePreferences() } });
    }, COMPOSE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [book, data, currentYear, attempt]);

  const draftStory = useCallback(
    (fresh: TreeLoad, current: Book, personId: number) =>
      new Promise<Story | null>((resolve, reject) => {
        load(fresh);
        const id = ++latest.current.next;
        stories.current.set(id, { resolve, reject });
        engine.current?.send({ type: "bookStory", id, request: { book: current, currentYear, prefs: datePreferences() }, personId });
      }),
    [currentYear, load],
  );

  const retry = useCallback(() => setAttempt((count) => count + 1), []);
  return { data, loadFailure, name, withheld, masked, pdf, progress, pending, failure, retry, load, draftStory };
}
