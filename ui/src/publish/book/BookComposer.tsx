// The book composer: the book's items and settings beside the preview of the whole book, which
// is composed again a moment after each change. Saving keeps the book in the tree's saved books;
// Save PDF… and Print… use the document shown.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { failureText, invoke } from "../../backend/bridge";
import { Icon } from "../../controls/Icon";
import { useFrameLater, useTrueLater } from "../../controls/frameLater";
import { LaterNotice } from "../../controls/Notice";
import { OptionGroup } from "../../controls/OptionGroup";
import { PdfPreview, preparePdfPreview } from "../../controls/PdfPreview";
import { FIT_WIDTH, ZoomControl } from "../../controls/ZoomControl";
import { countPhrase } from "../../format/counts";
import { parseUserInfo } from "../../sources/workspaceRules";
import { readSavedCharts, type SavedChart } from "../charts/savedCharts";
import { exportFile, fileNameOf, trackExport } from "../exportFlow";
import { REPORT_KINDS } from "../kinds/catalogue";
import { useReplaceQuestion } from "../ReplaceQuestion";
import { printWindow, usePrintShortcut } from "../printing";
import { loadTreeData } from "../reportLoad";
import type { ReportOptions } from "../reportOptions";
import { personChoices, ZOOM_STEPS } from "../ReportView";
import { changeSavedList, readSavedList, SAVED_BOOKS, SAVED_CHARTS, SAVED_REPORTS } from "../savedLists";
import { readSavedReports, type SavedReport } from "../savedReports";
import { TreeLoading } from "../TreeLoading";
import { AddItems } from "./AddItems";
import { BookItems } from "./BookItems";
import { BookSettings } from "./BookSettings";
import { cut, DEFAULT_NAME, newId, type Book, type BookItem, type Decoration, type Preparer } from "./bookModel";
import { isBookFile, isPdfFile } from "./bookPlan";
import { HIDDEN_STORY } from "./storyDraft";
import { useBookEngine, useProgress, type ProgressSource } from "./useBookEngine";
import "./BookComposer.css";

// Everything a book may print: every report kind's parts, the files and the stories' parts.
const BOOK_PARTS = [...new Set([...REPORT_KINDS.flatMap((kind) => kind.parts), "media", "sources", "factTypes", "notes"])];
const STORY_PARTS = ["factTypes", "media", "notes", "sources"];
const REBUILD_QUESTION = "Replace this story's sections with a new draft from the tree? Your edits to it are lost.";
const REBUILD_HIDDEN = "This story's person is hidden by the book's privacy options.";
const MASKED_WARNING = "This text names people the privacy options hide. The published book prints “Private” or “Living” instead of their names; the saved book keeps your text.";

export interface BookComposerProps {
  book: Book;
  onSavedList: (entries: Record<string, unknown>[]) => void;
}

function useSavedPublications(currentYear: number): { reports: SavedReport[]; charts: SavedChart[] } {
  const [saved, setSaved] = useState<{ reports: SavedReport[]; charts: SavedChart[] }>({ reports: [], charts: [] });
  useEffect(() => {
    let current = true;
    Promise.all([readSavedList(SAVED_REPORTS).catch(() => []), readSavedList(SAVED_CHARTS).catch(() => [])]).then(([reports, charts]) => {
      if (current) setSaved({ reports: readSavedReports(reports, currentYear), charts: readSavedCharts(charts) });
    });
    return () => {
      current = false;
    };
  }, [currentYear]);
  return saved;
}

interface NewsProps {
  progress: ProgressSource;
  // Whether a PDF is on its way, and whether it failed (the failure is shown in the other pane).
  preparing: boolean;
  failed: boolean;
  message: string | null;
  error: string | null;
  onDismiss: () => void;
}

// The line of news: what was done, or how far the book's PDF is made. It alone is drawn again as
// the PDF's making goes on.
function BookNews({ progress, preparing, failed, message, error, onDismiss }: NewsProps) {
  const share = useProgress(progress);
  const status = failed ? null : share !== null ? `Preparing book… ${Math.round(share * 100)} %` : preparing ? "Preparing book…" : null;
  return <LaterNotice keepPlace error={error} onDismiss={error ? onDismiss : undefined} text={message ?? status} />;
}

export function BookComposer({ book: opened, onSavedList }: BookComposerProps) {
  const currentYear = useMemo(() => new Date().getFullYear(), []);
  // The print date is the moment the composer opened.
  const printed = useMemo(() => Date.now(), []);
  const [book, setBook] = useState<Book>(opened);
  const [loadFailure, setLoadFailure] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [pages, setPages] = useState(0);
  const [zoom, setZoom] = useState(FIT_WIDTH);
  const [printing, setPrinting] = useState(false);
  const [saving, setSaving] = useState(false);
  const [writing, setWriting] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const { ask, question } = useReplaceQuestion();
  const saved = useSavedPublications(currentYear);
  const composing = useBookEngine(book, printed, currentYear);
  const { data, load } = composing;
  const treeFailure = loadFailure ?? composing.loadFailure;

  useEffect(() => {
    let current = true;
    preparePdfPreview();
    setLoadFailure(null);
    loadTreeData(BOOK_PARTS, true).then(
      (loaded) => current && load(loaded),
      (failed: unknown) => current && setLoadFailure(failureText(failed)),
    );
    return () => {
      current = false;
    };
  }, [attempt, load]);

  const change = useCallback((changes: Partial<Book>) => setBook((before) => ({ ...before, ...changes })), []);
  const setItems = useCallback((items: BookItem[]) => change({ items }), [change]);
  const addItem = useCallback((item: BookItem) => setBook((before) => ({ ...before, items: [...before.items, item] })), []);
  const onOptions = useCallback((changes: Partial<ReportOptions>) => setBook((before) => ({ ...before, options: { ...before.options, ...changes } })), []);
  const onPreparer = useCallback((changes: Partial<Preparer>) => setBook((before) => ({ ...before, preparer: { ...before.preparer, ...changes } })), []);
  const onDecoration = useCallback((changes: Partial<Decoration>) => setBook((before) => ({ ...before, decoration: { ...before.decoration, ...changes } })), []);

  const media = useMemo(() => new Map((data?.media ?? []).map((entry) => [entry.id, entry])), [data]);
  const files = useMemo(() => (data?.media ?? []).filter((entry) => isBookFile(entry.file_name)), [data]);
  const pictures = useMemo(() => files.filter((entry) => !isPdfFile(entry.file_name)), [files]);
  const people = useMemo(() => (data ? personChoices(data, book.options.includePrivate) : []), [data, book.options.includePrivate]);

  // The panes' handlers stay the same across changes, so that a change in one pane does not draw
  // the others again; they read the book as it is when they are used.
  const newest = useRef({ book, draftStory: composing.draftStory });
  newest.current = { book, draftStory: composing.draftStory };
  // A story is drafted from a fresh snapshot; the composer goes on with that data.
  const draft = useCallback(async (personId: number) => {
    const { book: current, draftStory } = newest.current;
    return draftStory(await loadTreeData([...BOOK_PARTS, ...STORY_PARTS], true), current, personId);
  }, []);
  const addStory = useCallback(async (personId: number) => {
    const { options } = newest.current.book;
    setWriting(true);
    setMessage(null);
    setFailure(null);
    try {
      const story = await draft(personId);
      if (!story) return setFailure(HIDDEN_STORY);
      const builtWith = { includePrivate: options.includePrivate, privatizeLiving: options.privatizeLiving };
      addItem({ id: newId("item"), type: "story", title: story.title, private: false, rootId: personId, sections: story.sections, builtWith });
      setMessage(`Added a story draft with ${countPhrase(story.sections.length, "section", "sections")}. Edit its text below.`);
    } catch (failed) {
      setFailure(failureText(failed));
    } finally {
      setWriting(false);
    }
  }, [addItem, draft]);
  const rebuild = useCallback(async (item: BookItem & { type: "story" }) => {
    const { options } = newest.current.book;
    if (!(await ask(REBUILD_QUESTION))) return;
    setFailure(null);
    try {
      const story = await draft(item.rootId);
      if (!story) return setFailure(REBUILD_HIDDEN);
      const builtWith = { includePrivate: options.includePrivate, privatizeLiving: options.privatizeLiving };
      setBook((before) => ({ ...before, items: before.items.map((entry) => (entry.id === item.id ? { ...item, sections: story.sections, builtWith } : entry)) }));
    } catch (failed) {
      setFailure(failureText(failed));
    }
  }, [ask, draft]);

  const useUserInfo = useCallback(async () => {
    try {
      const info = parseUserInfo(await invoke<string | null>("ui_setting_get", { name: "user.info" }));
      onPreparer({ name: cut(info.name, 500), address: cut(info.address, 2000), phone: cut(info.phone, 200), email: cut(info.email, 500), show: true });
    } catch (failed) {
      setFailure(failureText(failed));
    }
  }, [onPreparer]);

  const saveBook = async () => {
    const name = book.name.trim() || DEFAULT_NAME;
    setFailure(null);
    try {
      onSavedList(await changeSavedList(SAVED_BOOKS, { put: { ...book, name } as unknown as Record<string, unknown> }));
      change({ name });
      setMessage(`Saved “${name}” in this tree.`);
    } catch (failed) {
      setFailure(failureText(failed));
    }
  };

  // The output row turns ready two frames after the new PDF: the line of news, in the other pane,
  // is cleared in the frame between.
  const ready = useTrueLater(composing.pdf !== null && !composing.pending && !composing.failure, 2);
  const savePdf = async () => {
    if (!composing.pdf) return;
    setSaving(true);
    setMessage(null);
    setFailure(null);
    try {
      const title = (composing.name ?? book.name).trim() || DEFAULT_NAME;
      const path = await exportFile({ kind: "pdf", defaultName: fileNameOf(title, "pdf"), command: "report_export_pdf", args: { bytes: composing.pdf }, confirm: ask });
      if (path !== null) {
        setMessage(`PDF saved to ${path}`);
        trackExport("book_exported");
      }
    } catch (failed) {
      setFailure(`Could not save the PDF: ${failureText(failed)}`);
    } finally {
      setSaving(false);
    }
  };

  const print = useCallback(() => setPrinting(true), []);
  usePrintShortcut(ready, print);
  const onPrintReady = useCallback(() => {
    printWindow((text) => setFailure(`Could not print: ${text}`));
    setPrinting(false);
  }, []);
  const dismiss = useCallback(() => setFailure(null), []);
  const onPreviewError = useCallback((text: string) => {
    setFailure(`Could not compose the book: ${text}`);
    setPrinting(false);
  }, []);

  // The same element while the PDF and its settings stay, so that the progress of the next PDF
  // does not draw the preview's pages again.
  const shown = composing.failure ? null : composing.pdf;
  const preview = useMemo(
    () => shown && <PdfPreview bytes={shown} zoom={zoom} printing={printing} onReady={setPages} onPrintReady={onPrintReady} onError={onPreviewError} />,
    [shown, zoom, printing, onPrintReady, onPreviewError],
  );

  // The page count, in the options pane, changes two frames after the buttons beside it: the line
  // of news, in the other pane, changes in the frame between.
  const pageCount = useFrameLater(pages > 0 && ready ? countPhrase(pages, "page", "pages") : "Preparing preview…", 2);

  if (treeFailure || !data) return <TreeLoading failure={treeFailure} retryLabel="Retry book" onRetry={() => setAttempt((count) => count + 1)} />;
  return (
    <div className="report-view book-composer" aria-label="Book Composer">
      <aside className="report-options book-options no-print">
        <OptionGroup legend="Output">
          <div className="report-output">
            <span className="muted report-pages">{pageCount}</span>
            <button type="button" onClick={saveBook}>
              Save Book
            </button>
            <button type="button" disabled={!ready || printing} onClick={print}>
              <Icon name="print" /> Print…
            </button>
            <button type="button" disabled={!ready || saving} onClick={savePdf}>
              Save PDF…
            </button>
            <ZoomControl zoom={zoom} steps={ZOOM_STEPS} onZoom={setZoom} />
          </div>
        </OptionGroup>
        {composing.failure && (
          <div className="error" role="alert">
            <span>{composing.failure}</span>
            <button type="button" onClick={composing.retry}>
              Retry book
            </button>
          </div>
        )}
        {composing.masked.length > 0 && (
          <div className="book-warning" role="note">
            <p>{MASKED_WARNING}</p>
            <ul>
              {composing.masked.map((place) => (
                <li key={place.place}>{`${place.place}: ${place.names.join(", ")}`}</li>
              ))}
            </ul>
          </div>
        )}
        <label className="field">
          <span className="field-label">Book name</span>
          <input type="text" value={book.name} maxLength={20000} onChange={(event) => change({ name: event.target.value })} />
        </label>
        <AddItems reports={saved.reports} charts={saved.charts} people={people} files={files} writing={writing} onAdd={addItem} onStory={addStory} />
        {composing.withheld.length > 0 && (
          <div className="book-withheld">
            <p>The published book leaves out:</p>
            <ul>
              {composing.withheld.map((entry, at) => (
                <li key={at}>{`${entry.label}: ${entry.reason}`}</li>
              ))}
            </ul>
          </div>
        )}
        <BookItems items={book.items} media={media} onChange={setItems} onRebuild={rebuild} />
        <BookSettings options={book.options} preparer={book.preparer} decoration={book.decoration} pictures={pictures} onOptions={onOptions} onPreparer={onPreparer} onDecoration={onDecoration} onUseUserInfo={useUserInfo} />
      </aside>
      <section className="report-pages-pane">
        {question}
        <BookNews progress={composing.progress} preparing={composing.pending || !composing.pdf} failed={composing.failure !== null} message={message} error={failure} onDismiss={dismiss} />
        {preview}
      </section>
    </div>
  );
}
