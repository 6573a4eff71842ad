// One open report: its options pane beside the PDF preview. The data is loaded once; option
// changes settle for a moment before the model is built in the report engine, and the PDF follows
// a moment after each new model. Every step ignores results that a newer step has overtaken.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { failureText } from "../backend/bridge";
import { Icon } from "../controls/Icon";
import { LaterNotice } from "../controls/Notice";
import { OptionGroup } from "../controls/OptionGroup";
import { useFrameLater, useTrueLater } from "../controls/frameLater";
import { FIT_WIDTH, ZoomControl } from "../controls/ZoomControl";
import { countPhrase } from "../format/counts";
import { datePreferences } from "../format/dateDisplay";
import { kindTitleLabel } from "./buildReport";
import { exportFile, fileNameOf, trackExport } from "./exportFlow";
import type { ReportKind } from "./kinds/catalogue";
import { PdfPreview, preparePdfPreview } from "../controls/PdfPreview";
import { printWindow, usePrintShortcut } from "./printing";
import { reportPictures } from "./pictures";
import { connectEngine, type EngineConnection } from "./reportClient";
import type { ModelSummary } from "./reportEngine";
import type { ReportData } from "./reportData";
import { loadReportData } from "./reportLoad";
import { displayNameOf, followingTitle, preferredName } from "./reportModel";
import { defaultOptions, type ReportOptions } from "./reportOptions";
import { ReportOptionsPane, type PersonChoice } from "./ReportOptionsPane";
import { useReplaceQuestion } from "./ReplaceQuestion";
import { TreeLoading } from "./TreeLoading";
import { firstPrimary, useTreeLoad } from "./useTreeLoad";
import { changeSavedList, SAVED_REPORTS } from "./savedLists";
import type { SavedReport } from "./savedReports";

export const ZOOM_STEPS = [50, 75, 100, 125, 150] as const;
export const SETTLE_MS = 250;
export const PDF_DELAY_MS = 180;
// Counts the views opened, to tell their pictures apart.
let openedViews = 0;

export interface ReportViewProps {
  kind: ReportKind;
  saved: SavedReport | null;
  selectedPersonId: number | null;
  onSavedList: (entries: Record<string, unknown>[]) => void;
  // The view hands its Save PDF to the workspace's toolbar while it can save.
  onSavePdfReady?: (save: (() => void) | null) => void;
}

interface Built {
  summary: ModelSummary;
  warning: string | null;
  rows: number;
}

// Made for every person of the tree as the view opens, so it makes no list of each name's parts.
export function personChoices(data: ReportData, includePrivate: boolean): PersonChoice[] {
  const choices: PersonChoice[] = [];
  for (const person of data.people) {
    if (!includePrivate && person.private) continue;
    const name = preferredName(person);
    const given = (name?.given ?? "").trim();
    const surname = (name?.surname ?? "").trim();
    const label = given && surname ? `${given} ${surname}` : given || surname;
    choices.push({ id: person.id, label: label || `(Unnamed #${person.id})` });
  }
  return choices;
}

export function ReportView({ kind, saved, selectedPersonId, onSavedList, onSavePdfReady }: ReportViewProps) {
  const currentYear = useMemo(() => new Date().getFullYear(), []);
  const printed = useMemo(() => Date.now(), []);
  const viewId = useMemo(() => saved?.id ?? `${kind.key}-${Date.now()}`, [saved, kind.key]);
  const [options, setOptions] = useState<ReportOptions>(() => saved?.options ?? defaultOptions(currentYear));
  const [primaryId, setPrimaryId] = useState<number | null>(saved?.rootId ?? null);
  const [attempt, setAttempt] = useState(0);
  const [pending, setPending] = useState(true);
  const [built, setBuilt] = useState<Built | null>(null);
  const [pdf, setPdf] = useState<Uint8Array | null>(null);
  // Whether the PDF shown is the newest model's: an older one stays in view while the next is made.
  const [pdfCurrent, setPdfCurrent] = useState(false);
  const [progress, setProgress] = useState<number | null>(null);
  const [reportFailure, setReportFailure] = useState<string | null>(null);
  // The page count the preview gave, with the PDF it counted (an older one may still answer).
  const [pages, setPages] = useState<{ of: Uint8Array | null; count: number }>({ of: null, count: 0 });
  const [zoom, setZoom] = useState(FIT_WIDTH);
  const [printing, setPrinting] = useState(false);
  const [saving, setSaving] = useState(false);
  const [saveName, setSaveName] = useState(saved?.name ?? "");
  const [isSaved, setIsSaved] = useState(saved !== null);
  const [message, setMessage] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const { ask, question } = useReplaceQuestion();
  const engine = useRef<EngineConnection | null>(null);
  // The newest requests, and whether a change waits to be sent.
  const latest = useRef({ model: 0, pdf: 0, next: 0, unsent: false });
  const pdfTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // CSV texts asked of the engine, by request id.
  const csvRequests = useRef(new Map<number, { resolve: (csv: string) => void; reject: (failure: string) => void }>());
  const pictureOwner = useMemo(() => `report-${(openedViews += 1)}`, []);
  const optionsRef = useRef(options);
  optionsRef.current = options;
  // Loading, again on Retry report. The selected person counts only at opening.
  const { data, loadFailure, answered } = useTreeLoad(
    attempt,
    useCallback(() => loadReportData(kind), [kind]),
    (tree) => {
      if (!engine.current) return null;
      const id = ++latest.current.next;
      engine.current.send({ type: "load", id, tree });
      return id;
    },
    (view) => {
      if (!saved) setPrimaryId((chosen) => chosen ?? firstPrimary(view, selectedPersonId, optionsRef.current.includePrivate));
    },
  );

  // The engine lives as long as the view.
  useEffect(() => {
    let current = true;
    preparePdfPreview();
    const connecting = connectEngine();
    connecting.then((connection) => {
      if (!current) return connection.close();
      engine.current = connection;
      connection.onReply((reply) => {
        const csv = csvRequests.current.get(reply.id);
        if (csv && (reply.type === "csv" || reply.type === "failed")) {
          csvRequests.current.delete(reply.id);
          if (reply.type === "csv") csv.resolve(reply.csv);
          else csv.reject(reply.message);
        } else if (reply.type === "loaded") {
          answered(reply.id, reply);
        } else if (reply.type === "model" && reply.id === latest.current.model) {
          setPending(latest.current.unsent);
          setBuilt({ summary: reply.summary, warning: reply.warning, rows: reply.rows });
          setPdfCurrent(false);
          if (pdfTimer.current) clearTimeout(pdfTimer.current);
          const { pictures: wanted } = reply.summary;
          pdfTimer.current = setTimeout(() => {
            const id = ++latest.current.next;
            latest.current.pdf = id;
            setProgress(0);
            // Pictures are prepared here, as the engine has no bridge, then go to it as bytes.
            void reportPictures.load(pictureOwner, wanted).then((pictures) => {
              if (id === latest.current.pdf) connection.send({ type: "pdf", id, options: optionsRef.current, printed, pictures });
            });
          }, PDF_DELAY_MS);
        } else if (reply.type === "progress" && reply.id === latest.current.pdf) {
          setProgress(reply.share);
        } else if (reply.type === "pdf" && reply.id === latest.current.pdf) {
          setProgress(null);
          setPdf(reply.bytes);
          setPdfCurrent(true);
        } else if (reply.type === "failed" && reply.id >= latest.current.model) {
          setPending(latest.current.unsent);
          setProgress(null);
          setReportFailure(`Could not create the report: ${reply.message}`);
        }
      });
      setAttempt((count) => count + 1);
    });
    return () => {
      current = false;
      if (pdfTimer.current) clearTimeout(pdfTimer.current);
      reportPictures.release(pictureOwner);
      engine.current?.close();
      engine.current = null;
    };
  }, [printed, pictureOwner, answered]);

  // Changes settle before the model is built. The change is pending from the moment it is made
  // until its model is back: the output buttons would save the report shown, no longer the one asked for.
  useLayoutEffect(() => {
    if (!data) return;
    setPending(true);
    latest.current.unsent = true;
    const timer = setTimeout(() => {
      const id = ++latest.current.next;
      latest.current.model = id;
      latest.current.unsent = false;
      setReportFailure(null);
      engine.current?.send({ type: "model", id, request: { kind: kind.key, options, primaryId, currentYear, prefs: datePreferences() } });
    }, SETTLE_MS);
    return () => clearTimeout(timer);
  }, [data, options, primaryId, kind.key, currentYear]);

  const change = useCallback((changes: Partial<ReportOptions>) => setOptions((before) => ({ ...before, ...changes })), []);
  const label = kindTitleLabel(kind.key, options);
  const people = useMemo(() => (data ? personChoices(data, options.includePrivate) : []), [data, options.includePrivate]);
  const media = useMemo(
    () => (data?.media ?? []).filter((item) => options.includePrivate || !item.private).map((item) => ({ id: item.id, label: (item.caption ?? "").trim() || item.file_name })),
    [data, options.includePrivate],
  );
  // A person's names a title may carry: as the person list shows it, and in full.
  const titleNames = (personId: number | null): string[] => {
    const person = data?.people.find((candidate) => candidate.id === personId);
    return person ? [people.find((choice) => choice.id === personId)?.label ?? "", displayNameOf(preferredName(person))] : [];
  };
  const choosePrimaryNow = (id: number | null) => {
    const nextName = titleNames(id)[0];
    if (nextName) change({ title: followingTitle(options.title, label, titleNames(primaryId), nextName) });
    setPrimaryId(id);
  };
  // One callback for the view's life, so that the list of people is not drawn again on each change.
  const choosing = useRef(choosePrimaryNow);
  choosing.current = choosePrimaryNow;
  const choosePrimary = useCallback((id: number | null) => choosing.current(id), []);

  // The output row turns ready two frames after the new PDF: the line of news, in the other pane,
  // is cleared in the frame between.
  const ready = useTrueLater(pdf !== null && pdfCurrent && !pending && built !== null, 2);
  const canSavePdf = ready && built !== null && !saving && !built.summary.message && data !== null;
  const canExportCsv = built !== null && !pending && built.rows > 0 && !saving;

  // The shown model's CSV, made by the engine, which holds the model.
  const modelCsv = () =>
    new Promise<string>((resolve, reject) => {
      if (!engine.current) return reject("The report engine is not running");
      const id = ++latest.current.next;
      csvRequests.current.set(id, { resolve, reject });
      engine.current.send({ type: "csv", id });
    });

  const runExport = async (format: "pdf" | "csv") => {
    if (saving || !built) return;
    setSaving(true);
    setFailure(null);
    setMessage(null);
    try {
      const path = await exportFile(
        format === "pdf"
          ? { kind: "pdf", defaultName: fileNameOf(built.summary.title || kind.label, "pdf"), command: "report_export_pdf", args: { bytes: pdf }, confirm: ask }
          : { kind: "csv", command: "report_export_csv", args: { csv: await modelCsv() }, confirm: ask },
      );
      if (path !== null) {
        setMessage(format === "pdf" ? `PDF saved to ${path}` : `Exported to ${path}`);
        trackExport("report_exported", { report: kind.key, format });
      }
    } catch (failed) {
      setFailure(format === "pdf" ? `Could not save the PDF: ${failureText(failed)}` : failureText(failed));
    } finally {
      setSaving(false);
    }
  };
  const savePdf = useRef(runExport);
  savePdf.current = runExport;
  useEffect(() => {
    onSavePdfReady?.(canSavePdf ? () => savePdf.current("pdf") : null);
  }, [canSavePdf, onSavePdfReady]);

  const saveReport = async () => {
    const name = saveName.trim() || options.title.trim() || built?.summary.title || kind.label;
    const rootId = kind.requiresPrimary || options.scope !== "all" ? primaryId : null;
    setFailure(null);
    setMessage(null);
    try {
      onSavedList(await changeSavedList(SAVED_REPORTS, { put: { id: viewId, name, kind: kind.key, rootId, options } }));
      setIsSaved(true);
      setMessage(`Saved “${name}” in this tree.`);
    } catch (failed) {
      setFailure(failureText(failed));
    }
  };

  const print = useCallback(() => setPrinting(true), []);
  usePrintShortcut(ready, print);
  const onPrintReady = useCallback(() => {
    printWindow((text) => setFailure(`Could not print: ${text}. Use Save PDF to print with your PDF viewer.`));
    setPrinting(false);
  }, []);
  const onPreviewError = useCallback((text: string) => {
    setReportFailure(`Could not create the report: ${text}`);
    setPrinting(false);
  }, []);

  const onPagesReady = useCallback((count: number) => setPages({ of: pdf, count }), [pdf]);
  // The same element while the PDF and its settings stay, so that the progress of the next PDF
  // does not lay the preview's pages out again.
  const preview = useMemo(
    () => pdf && <PdfPreview bytes={pdf} zoom={zoom} printing={printing} onReady={onPagesReady} onPrintReady={onPrintReady} onError={onPreviewError} />,
    [pdf, zoom, printing, onPagesReady, onPrintReady, onPreviewError],
  );

  const status = reportFailure
    ? null
    : progress !== null
      ? `Preparing report… ${Math.round(progress * 100)} %`
      : pending || !pdf || !pdfCurrent
        ? "Preparing report…"
        : null;
  // The page count, in the options pane, changes a frame after the page it counts is drawn.
  const pageCount = useFrameLater(pdfCurrent && pages.of === pdf && pages.count > 0 ? countPhrase(pages.count, "page", "pages") : "Preparing preview…");

  if (loadFailure || !data) return <TreeLoading failure={loadFailure} retryLabel="Retry report" onRetry={() => setAttempt((count) => count + 1)} />;
  return (
    <div className="report-view">
      <aside className="report-options no-print">
        <OptionGroup legend="Output">
          <div className="report-output">
            <button type="button" disabled={!ready || printing} onClick={print}>
              <Icon name="print" /> Print…
            </button>
            <button type="button" disabled={!canSavePdf} onClick={() => runExport("pdf")}>
              Save PDF…
            </button>
            <button type="button" disabled={!canExportCsv} onClick={() => runExport("csv")}>
              Export CSV…
            </button>
            <ZoomControl zoom={zoom} steps={ZOOM_STEPS} onZoom={setZoom} />
            <span className="muted report-pages">{pageCount}</span>
          </div>
        </OptionGroup>
        <ReportOptionsPane
          kind={kind}
          options={options}
          onChange={change}
          people={people}
          primaryId={primaryId}
          onPrimary={choosePrimary}
          selectedPersonId={selectedPersonId}
          defaultTitle={built?.summary.title ?? label}
          warning={built?.warning ?? null}
          media={media}
        />
        <OptionGroup legend="Save Report">
          <input type="text" aria-label="Saved report name" placeholder="Saved report name" value={saveName} onChange={(event) => setSaveName(event.target.value)} />
          <button type="button" onClick={saveReport}>
            {isSaved ? "Update Saved Report" : "Save Report"}
          </button>
          <button type="button" onClick={() => setOptions(defaultOptions(currentYear))}>
            Use Default Settings
          </button>
        </OptionGroup>
      </aside>
      <section className="report-pages-pane">
        {question}
        <LaterNotice keepPlace error={failure ?? reportFailure} onDismiss={failure ? () => setFailure(null) : undefined} text={message ?? status} />
        {!reportFailure && preview}
      </section>
    </div>
  );
}
