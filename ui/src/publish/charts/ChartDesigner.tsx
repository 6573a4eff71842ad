// The chart designer: the options pane beside the pages of the chart. The snapshot is loaded
// once and handed to the report worker, which builds the chart from the latest options once
// typing settles and draws the pages in view; the page keeps the boxes for clicks and the
// person locator. Every step ignores answers that a newer request has overtaken.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { failureText, invoke } from "../../backend/bridge";
import { Icon } from "../../controls/Icon";
import { Notice } from "../../controls/Notice";
import { OptionGroup } from "../../controls/OptionGroup";
import { FIT_WIDTH, ZoomControl } from "../../controls/ZoomControl";
import { datePreferences } from "../../format/dateDisplay";
import { exportFile, fileNameOf, trackExport } from "../exportFlow";
import { useReplaceQuestion } from "../ReplaceQuestion";
import { TreeLoading } from "../TreeLoading";
import { firstPrimary, useTreeLoad } from "../useTreeLoad";
import type { ReportData } from "../reportData";
import { loadSnapshot } from "../reportLoad";
import { displayNameOf, preferredName, preferredFact } from "../reportModel";
import { factDateText } from "../privacy";
import type { BoxPlace, ChartReply, ChartSummary, Selection } from "./chartEngine";
import { connectChartEngine, type ChartConnection } from "./chartClient";
import type { ChartKindInfo } from "./chartKinds";
import { defaultChartOptions, type BoxType, type ChartOptions, type FontElement } from "./chartOptions";
import { readBackgroundPicture } from "./backgroundPicture";
import { chartPng, fontFaces } from "./chartImage";
import { ChartOptionsPane, PersonSelect, type PersonChoice } from "./ChartOptionsPane";
import { ChartPreview } from "./ChartPreview";
import { lifeYears } from "./peopleIndex";
import { preparerLines } from "./preparer";
import { loadPortraits, portraitPeople } from "./portraits";
import { chartPortraits } from "../pictures";
import { usePreference } from "../../prefs/settingsStore";
import { parseUserInfo } from "../../sources/workspaceRules";
import { defaultSettings, saveChart, savedChartName, savedSettings, saveSettings, type SavedChart } from "./savedCharts";

export const SETTLE_MS = 250;

// Names each open designer's portraits in the picture store.
let openedCharts = 0;
export const ZOOM_STEPS = [25, 50, 75, 100, 150, 200] as const;

export interface ChartDesignerProps {
  kind: ChartKindInfo;
  saved: SavedChart | null;
  selectedPersonId: number | null;
  onSavedList: (entries: Record<string, unknown>[]) => void;
}

function personChoices(data: ReportData, includePrivate: boolean): PersonChoice[] {
  return data.people
    .filter((person) => includePrivate || !person.private)
    .map((person) => {
      const name = displayNameOf(preferredName(person)) || "(unnamed)";
      const [birth, death] = [preferredFact(person.facts ?? [], "BIRT"), preferredFact(person.facts ?? [], "DEAT")];
      const years = lifeYears(birth ? factDateText(birth) : "", death ? factDateText(death) : "");
      return { id: person.id, name, label: years ? `${name} (${years})` : name };
    })
    .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : a.id - b.id));
}

export function ChartDesigner({ kind, saved, selectedPersonId, onSavedList }: ChartDesignerProps) {
  const currentYear = useMemo(() => new Date().getFullYear(), []);
  const viewId = useMemo(() => saved?.id ?? `${kind.key}-${Date.now()}`, [saved, kind.key]);
  const [options, setOptions] = useState<ChartOptions>(() => saved?.options ?? defaultChartOptions(kind.key));
  const [primaryId, setPrimaryId] = useState<number | null>(saved?.rootId ?? null);
  const [attempt, setAttempt] = useState(0);
  const [pending, setPending] = useState(true);
  const [summary, setSummary] = useState<ChartSummary | null>(null);
  const [chartMessage, setChartMessage] = useState<string | null>(null);
  const [svgs, setSvgs] = useState<ReadonlyMap<number, string>>(new Map());
  const [wantedPages, setWantedPages] = useState<number[]>([]);
  const [selected, setSelected] = useState<BoxPlace | null>(null);
  const [reveal, setReveal] = useState<BoxPlace | null>(null);
  const [locate, setLocate] = useState<number | null>(null);
  const [zoom, setZoom] = useState(FIT_WIDTH);
  const [printing, setPrinting] = useState(false);
  const printingNow = useRef(false);
  printingNow.current = printing;
  const [saveName, setSaveName] = useState(saved?.name ?? "");
  const [isSaved, setIsSaved] = useState(saved !== null);
  const [boxStyleFor, setBoxStyleFor] = useState<BoxType>("root");
  const [fontFor, setFontFor] = useState<FontElement>("title");
  // The preparer's lines once read, while "Include preparer information" is on.
  const [preparer, setPreparer] = useState<string[] | null>(null);
  // Counts the portraits handed to the engine, so that the pages are drawn again with them.
  const [portraitsSent, setPortraitsSent] = useState(0);
  const [crop] = usePreference("general.cropPortrait");
  const portraitOwner = useMemo(() => `chart-${(openedCharts += 1)}`, []);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const { ask, question } = useReplaceQuestion();
  const engine = useRef<ChartConnection | null>(null);
  // The newest requests, and whether a change waits to be sent.
  const latest = useRef({ chart: 0, pages: 0, next: 0, unsent: false });
  const waiting = useRef(new Map<number, (reply: ChartReply) => void>());
  // Loading, again on Retry. The selected person counts only at opening.
  const { data, loadFailure, answered } = useTreeLoad(
    attempt,
    loadSnapshot,
    (tree) => {
      if (!engine.current) return null;
      const id = ++latest.current.next;
      engine.current.send({ type: "chartLoad", id, tree });
      return id;
    },
    (view) => {
      if (!saved) setPrimaryId((chosen) => chosen ?? firstPrimary(view, selectedPersonId, options.includePrivate));
    },
  );

  // The engine lives as long as the view.
  useEffect(() => {
    const connection = connectChartEngine();
    engine.current = connection;
    connection.onReply((reply) => {
      if (reply.type === "chartLoaded") {
        answered(reply.id, reply);
      } else if (reply.type === "chart" && reply.id === latest.current.chart) {
        setPending(latest.current.unsent);
        setSummary(reply.summary);
        setChartMessage(reply.message);
        setSvgs(new Map());
        setSelected(null);
      } else if (reply.type === "chartPages" && reply.id === latest.current.pages) {
        setSvgs((before) => new Map([...before, ...reply.svgs.map(({ page, svg }) => [page, svg] as const)]));
      } else if (reply.type === "chartFailed" && reply.id >= latest.current.chart && !waiting.current.has(reply.id)) {
        setPending(latest.current.unsent);
        setChartMessage(`This chart could not be laid out (${reply.message}). Choose fewer generations or fewer people.`);
      }
      const answer = waiting.current.get(reply.id);
      if (answer) {
        waiting.current.delete(reply.id);
        answer(reply);
      }
    });
    setAttempt(1);
    return () => {
      connection.close();
      engine.current = null;
    };
  }, [answered]);

  // A relationship chart without Relation from starts from the home person.
  useEffect(() => {
    if (kind.key !== "relationship" || options.relationFrom !== null) return;
    let current = true;
    invoke<number | null>("home_person").then(
      (home) => current && typeof home === "number" && setOptions((before) => (before.relationFrom === null ? { ...before, relationFrom: home } : before)),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [kind.key]);

  // The user information is read when the preparer is asked for, again each time it is.
  const wantsPreparer = kind.key === "relationship" && options.includePreparer;
  useEffect(() => {
    setPreparer(null);
    if (!wantsPreparer) return;
    let current = true;
    invoke<string | null>("ui_setting_get", { name: "user.info" }).then(
      (stored) => current && setPreparer(preparerLines(parseUserInfo(stored))),
      (error: unknown) => {
        if (!current) return;
        setPreparer([]);
        setFailure(failureText(error));
      },
    );
    return () => {
      current = false;
    };
  }, [wantsPreparer]);

  // The portraits of the boxes with room for one, again when other people get such boxes.
  const portraitKey = summary && options.pictures ? `${portraitPeople(summary.boxes).join(",")}|${options.includePrivate}|${crop}` : "";
  useEffect(() => {
    if (!portraitKey || !summary) return;
    let current = true;
    loadPortraits(portraitOwner, portraitPeople(summary.boxes), options.includePrivate).then(
      (portraits) => {
        if (!current) return;
        engine.current?.send({ type: "chartPortraits", portraits, crop });
        setPortraitsSent((count) => count + 1);
      },
      (error: unknown) => current && setFailure(failureText(error)),
    );
    return () => {
      current = false;
    };
  }, [portraitKey]);
  useEffect(() => () => chartPortraits.release(portraitOwner), [portraitOwner]);

  // Changes settle before the chart is built. The change is pending from the moment it is made
  // (a layout effect, so the size line says so before the next paint) until its chart is back:
  // until then the output buttons would save the chart shown, which is no longer the one asked for.
  useLayoutEffect(() => {
    if (!data) return;
    setPending(true);
    latest.current.unsent = true;
    const timer = setTimeout(() => {
      const id = ++latest.current.next;
      latest.current.chart = id;
      latest.current.unsent = false;
      engine.current?.send({ type: "chart", id, request: { kind: kind.key, options, primaryId, currentYear, prefs: datePreferences(), preparer: preparer ?? [] } });
    }, SETTLE_MS);
    return () => clearTimeout(timer);
  }, [data, options, primaryId, kind.key, currentYear, preparer]);

  // The pages in view are drawn, again when the selection changes.
  const selection: Selection = selected ? { sheet: selected.sheet, index: selected.index } : null;
  const selectionKey = selection ? `${selection.sheet}:${selection.index}` : "";
  useEffect(() => {
    const pages = printing && summary ? Array.from({ length: summary.pageCount }, (_, page) => page) : wantedPages;
    if (!summary || pages.length === 0) return;
    const id = ++latest.current.next;
    latest.current.pages = id;
    engine.current?.send({ type: "chartPages", id, pages, selected: printing ? null : selection });
  }, [summary, wantedPages.join(","), selectionKey, printing, portraitsSent]);

  // Printing prints every page at the chart's page size, without margins.
  const onPrintReady = useCallback(() => {
    const sheet = new CSSStyleSheet();
    sheet.replaceSync(`@page { size: ${summary?.pageWidth ?? 612}pt ${summary?.pageHeight ?? 792}pt; margin: 0; }`);
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
    try {
      window.print();
    } catch (error) {
      setFailure(`Could not print: ${failureText(error)}. Use Save PDF to print with your PDF viewer.`);
    } finally {
      document.adoptedStyleSheets = document.adoptedStyleSheets.filter((entry) => entry !== sheet);
      setPrinting(false);
    }
  }, [summary]);

  const onWant = useCallback((pages: number[]) => {
    setWantedPages(pages);
    if (!printingNow.current) setSvgs((before) => new Map([...before].filter(([page]) => pages.includes(page))));
  }, []);

  const request = <T extends ChartReply["type"]>(message: { type: "chartPdf" } | { type: "chartPoster"; fontFaces?: string }): Promise<Extract<ChartReply, { type: T }>> =>
    new Promise((resolve, reject) => {
      const id = ++latest.current.next;
      waiting.current.set(id, (reply) => (reply.type === "chartFailed" ? reject(new Error(reply.message)) : resolve(reply as Extract<ChartReply, { type: T }>)));
      engine.current?.send({ ...message, id });
    });

  const change = useCallback((changes: Partial<ChartOptions>) => setOptions((before) => ({ ...before, ...changes })), []);
  const people = useMemo(() => (data ? personChoices(data, options.includePrivate) : []), [data, options.includePrivate]);
  const boxed = useMemo(() => {
    const ids = new Set(summary?.boxes.map((box) => box.personId).filter((id): id is number => id !== null));
    return people.filter((person) => ids.has(person.id));
  }, [summary, people]);
  const instances = useMemo(() => summary?.boxes.filter((box) => box.personId === locate && locate !== null) ?? [], [summary, locate]);

  const ready = summary !== null && !pending && !busy;
  const title = summary?.title ?? kind.label;

  const runExport = async (format: "pdf" | "png" | "svg") => {
    if (!ready || !summary) return;
    setBusy(true);
    setFailure(null);
    setMessage(null);
    const failed = { pdf: "Could not save the PDF", png: "Could not save the image", svg: "Could not save the SVG" }[format];
    try {
      let steps;
      if (format === "pdf") {
        const { bytes } = await request<"chartPdf">({ type: "chartPdf" });
        steps = { kind: "pdf", defaultName: fileNameOf(title, "pdf"), command: "report_export_pdf", args: { bytes } };
      } else if (format === "png") {
        const faces = await fontFaces(options.fontFamily === "serif");
        const { svg } = await request<"chartPoster">({ type: "chartPoster", fontFaces: faces });
        const bytes = await chartPng(svg, summary.posterWidth, summary.posterHeight);
        steps = { kind: "png", defaultName: fileNameOf(title, "png"), command: "chart_export_png", args: { bytes } };
      } else {
        const { svg } = await request<"chartPoster">({ type: "chartPoster" });
        steps = { kind: "chart", defaultName: fileNameOf(title, "svg"), command: "chart_export", args: { svg } };
      }
      const path = await exportFile({ ...steps, confirm: ask });
      if (path !== null) {
        setMessage(`${format.toUpperCase()} saved to ${path}`);
        trackExport("chart_exported", { chart: kind.key, format });
      }
    } catch (error) {
      const text = error instanceof Error ? error.message : failureText(error);
      setFailure(format === "png" && (text === "This system cannot draw the chart image" || text === "The chart is too large for a PNG image") ? text : `${failed}: ${text}`);
    } finally {
      setBusy(false);
    }
  };

  const say = (text: string) => (setFailure(null), setMessage(text));
  const fail = (error: unknown) => (setMessage(null), setFailure(failureText(error)));
  const onSaveChart = async () => {
    const name = savedChartName(saveName, options, summary?.title ?? null, kind.label);
    try {
      onSavedList(await saveChart({ id: viewId, name, kind: kind.key, rootId: primaryId, options }));
      setIsSaved(true);
      say(`Saved “${name}” in this tree.`);
    } catch (error) {
      fail(error);
    }
  };
  const onSaveSettings = () => saveSettings(kind.key, options).then(say, fail);
  const onUseSaved = () =>
    savedSettings(kind.key, options).then((applied) => {
      if (applied.options) setOptions(applied.options);
      say(applied.message);
    }, fail);
  const takePicture = (file: File) =>
    readBackgroundPicture(file).then(
      (image) => setOptions((before) => ({ ...before, background: { ...before.background, image, kind: "image" } })),
      (error: unknown) => fail(error instanceof Error ? error.message : error),
    );
  const pick = useCallback((box: BoxPlace | null) => {
    setSelected(box);
    setLocate(box?.personId ?? null);
  }, []);
  const makePrimary = () => {
    if (locate === null) return;
    setPrimaryId(locate);
    setSelected(null);
    setLocate(null);
  };

  if (loadFailure || !data) return <TreeLoading failure={loadFailure} retryLabel="Retry" onRetry={() => setAttempt((count) => count + 1)} />;
  const relationship = kind.key === "relationship";
  const status = chartMessage ?? (summary ? null : "Preparing chart…");
  return (
    <div className="report-view chart-designer">
      <aside className="report-options chart-options no-print" aria-label={`${kind.label} Options`}>
        <OptionGroup legend="Output">
          <div className="report-output">
            <button type="button" disabled={!ready || printing} onClick={() => setPrinting(true)}>
              <Icon name="print" /> Print…
            </button>
            <button type="button" disabled={!ready} onClick={() => runExport("pdf")}>
              Save PDF…
            </button>
            <button type="button" disabled={!ready} onClick={() => runExport("png")}>
              Export PNG…
            </button>
            <button type="button" disabled={!ready} onClick={() => runExport("svg")}>
              Export SVG…
            </button>
            <ZoomControl zoom={zoom} steps={ZOOM_STEPS} onZoom={setZoom} />
            <span className="muted chart-size">{summary ? `${summary.sizeLine}${pending ? " · updating…" : ""}` : "Preparing chart…"}</span>
          </div>
        </OptionGroup>
        <OptionGroup legend={relationship ? "People" : "Primary person"}>
          {relationship && <PersonSelect label="Relation from" people={people} value={options.relationFrom} onChange={(relationFrom) => change({ relationFrom })} />}
          <PersonSelect label={relationship ? "Relation to" : "Primary person"} people={people} value={primaryId} onChange={setPrimaryId} />
          {selectedPersonId !== null && selectedPersonId !== primaryId && people.some((person) => person.id === selectedPersonId) && (
            <button type="button" onClick={() => setPrimaryId(selectedPersonId)}>
              Use selected person
            </button>
          )}
        </OptionGroup>
        <ChartOptionsPane kind={kind} options={options} onChange={change} defaultTitle={title} boxStyleFor={boxStyleFor} onBoxStyleFor={setBoxStyleFor} fontFor={fontFor} onFontFor={setFontFor} onPicture={takePicture} noPreparer={preparer !== null && preparer.length === 0} />
        <OptionGroup legend="Save Chart">
          <input type="text" aria-label="Saved chart name" placeholder="Saved chart name" value={saveName} onChange={(event) => setSaveName(event.target.value)} />
          <button type="button" onClick={onSaveChart}>
            {isSaved ? "Update Saved Chart" : "Save Chart"}
          </button>
          <button type="button" onClick={() => setOptions(defaultSettings(kind.key, options))}>
            Use Default Settings
          </button>
          <button type="button" onClick={onSaveSettings}>
            Save Settings
          </button>
          <button type="button" onClick={onUseSaved}>
            Use Saved Settings
          </button>
        </OptionGroup>
        {!relationship && (
          <OptionGroup legend="Person locator">
            <PersonSelect
              label="Find a person on the chart…"
              people={boxed}
              value={locate}
              onChange={(id) => {
                setLocate(id);
                const first = summary?.boxes.find((box) => box.personId === id) ?? null;
                setSelected(first);
                setReveal(first);
              }}
            />
            {instances.length > 1 && (
              <label className="field">
                <span className="field-label">Instances</span>
                <select
                  aria-label="Instances"
                  value={selected ? instances.indexOf(instances.find((box) => box.sheet === selected.sheet && box.index === selected.index)!) : 0}
                  onChange={(event) => {
                    const box = instances[Number(event.target.value)];
                    setSelected(box);
                    setReveal(box);
                  }}
                >
                  {instances.map((box, at) => (
                    <option key={`${box.sheet}-${box.index}`} value={at}>{`${at + 1} of ${instances.length}`}</option>
                  ))}
                </select>
              </label>
            )}
            <button type="button" disabled={locate === null || locate === primaryId} onClick={makePrimary}>
              Make primary person
            </button>
            <button type="button" disabled={locate === null} onClick={() => (setLocate(null), setSelected(null))}>
              Clear
            </button>
          </OptionGroup>
        )}
      </aside>
      <section className="report-pages-pane chart-pages-pane">
        {question}
        <Notice error={failure} onDismiss={failure ? () => setFailure(null) : undefined}>
          {message ?? status}
        </Notice>
        {summary && !chartMessage && <ChartPreview summary={summary} svgs={svgs} zoom={zoom} onWant={onWant} onPick={pick} reveal={reveal} printing={printing} onPrintReady={onPrintReady} />}
      </section>
    </div>
  );
}
