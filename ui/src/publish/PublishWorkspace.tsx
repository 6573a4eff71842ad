// The Publish workspace: the catalogue of reports and charts with the saved reports and charts,
// and the Detail tab with the open report or chart designer. Pedigree, descendant and fan charts
// open in the People workspace's Tree view; books open in the book composer.
import { useCallback, useEffect, useMemo, useState } from "react";
import { failureText } from "../backend/bridge";
import type { ChartKind } from "../backend/records";
import { Notice } from "../controls/Notice";
import { useModernLook } from "../controls/look";
import { Pane } from "../controls/Pane";
import { SubNav } from "../controls/SubNav";
import { countPhrase, formatCount } from "../format/counts";
import { CATEGORIES, REPORT_KINDS, firstSentence, reportKind } from "./kinds/catalogue";
import { ChartDesigner } from "./charts/ChartDesigner";
import { offeredKinds } from "./charts/chartBuild";
import { chartKind, CHART_KINDS } from "./charts/chartKinds";
import { readSavedCharts, type SavedChart } from "./charts/savedCharts";
import { BookComposer } from "./book/BookComposer";
import { newBook, readBooks, type Book } from "./book/bookModel";
import { ImportedPublicationsPanel } from "./ImportedPublicationsPanel";
import { ReportView } from "./ReportView";
import { changeSavedList, readSavedList, SAVED_BOOKS, SAVED_CHARTS, SAVED_REPORTS } from "./savedLists";
import { readSavedReports, type SavedReport } from "./savedReports";
import "./PublishWorkspace.css";

// What the shell hands the Publish workspace.
export interface PublishWorkspaceProps {
  selectedPersonId: number | null;
  onSelect: (id: number) => void;
  onOpenInTree?: (kind: ChartKind) => void;
  revision?: number;
}

interface Entry {
  id: string;
  label: string;
  category: string;
  description: string;
  kind: "report" | "elsewhere" | "designer";
  chart?: ChartKind;
  fan?: boolean;
}

const TREE_VIEW = "the People workspace Tree view";
const CHARTS: Entry[] = [
  { id: "pedigree", label: "Pedigree Chart", category: "Charts", kind: "elsewhere", chart: "pedigree", description: "The primary person's ancestors, generation by generation, as a tree." },
  { id: "descendantChart", label: "Descendant Chart", category: "Charts", kind: "elsewhere", chart: "descendant", description: "The primary person's descendants, generation by generation, as a tree." },
  { id: "fan", label: "Fan Chart", category: "Charts", kind: "elsewhere", chart: "fan", fan: true, description: "The primary person's ancestors in rings around them." },
];
const OFFERED = new Set<string>(offeredKinds());
const DESIGNED: Entry[] = CHART_KINDS.filter((kind) => OFFERED.has(kind.key)).map((kind) => ({ id: kind.key, label: kind.label, category: "Charts", kind: "designer", description: kind.description }));
const ENTRIES: Entry[] = [...CHARTS, ...DESIGNED, ...REPORT_KINDS.map((kind) => ({ id: kind.key, label: kind.label, category: kind.category, description: kind.description, kind: "report" as const }))];

function opensFrom(entry: Entry, modern: boolean): string {
  const tree = modern ? "the Tree" : TREE_VIEW;
  return entry.fan ? `${tree} (Fan mode)` : `${tree}, with print and SVG export`;
}

type Place = { category: string } | { saved: "reports" | "charts" | "books" };
type Open = { kind: string; saved: SavedReport | null; chart?: SavedChart | null; book?: Book; key: number };

const SAVED_LABELS = { charts: "Saved Charts", reports: "Saved Reports", books: "Saved Books" } as const;

function emptySaved(which: "reports" | "charts" | "books", modern: boolean): string {
  if (modern) {
    return {
      reports: "No saved reports. Create a report and choose Save Report.",
      charts: "No saved charts. Create a chart and choose Save Chart.",
      books: "No saved books. Create a book and choose Save Book.",
    }[which];
  }
  return {
    reports: "No saved reports. Create a report, then choose Save Report in its Detail view.",
    charts: "No saved charts. Create a chart, then choose Save Chart in its Detail view.",
    books: "No saved books. Open Books, then create and save a book.",
  }[which];
}

export function PublishWorkspace({ selectedPersonId, onOpenInTree, revision = 0 }: PublishWorkspaceProps) {
  const modern = useModernLook();
  const currentYear = useMemo(() => new Date().getFullYear(), []);
  const [tab, setTab] = useState<"collection" | "detail">("collection");
  const [place, setPlace] = useState<Place>({ category: "Genealogy Reports" });
  const [chosen, setChosen] = useState<string | null>(null);
  const [savedEntries, setSavedEntries] = useState<Record<string, unknown>[]>([]);
  const [chartEntries, setChartEntries] = useState<Record<string, unknown>[]>([]);
  const [bookEntries, setBookEntries] = useState<Record<string, unknown>[]>([]);
  const [open, setOpen] = useState<Open | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [savePdf, setSavePdf] = useState<(() => void) | null>(null);

  useEffect(() => {
    let current = true;
    readSavedList(SAVED_REPORTS).then(
      (entries) => current && setSavedEntries(entries),
      () => current && setSavedEntries([]),
    );
    readSavedList(SAVED_CHARTS).then(
      (entries) => current && setChartEntries(entries),
      () => current && setChartEntries([]),
    );
    readSavedList(SAVED_BOOKS).then(
      (entries) => current && setBookEntries(entries),
      () => current && setBookEntries([]),
    );
    return () => {
      current = false;
    };
  }, [revision]);

  const savedReports = useMemo(() => readSavedReports(savedEntries, currentYear), [savedEntries, currentYear]);
  const savedCharts = useMemo(() => readSavedCharts(chartEntries).filter((chart) => OFFERED.has(chart.kind)), [chartEntries]);
  const savedBooks = useMemo(() => readBooks(bookEntries, currentYear), [bookEntries, currentYear]);
  const inCategory = "category" in place ? ENTRIES.filter((entry) => entry.category === place.category) : [];
  const chosenEntry = ENTRIES.find((entry) => entry.id === chosen && "category" in place) ?? null;
  const chosenSaved = "saved" in place && place.saved === "reports" ? (savedReports.find((report) => report.id === chosen) ?? null) : null;
  const chosenChart = "saved" in place && place.saved === "charts" ? (savedCharts.find((chart) => chart.id === chosen) ?? null) : null;

  const create = (entry: Entry) => {
    setNotice(null);
    if (entry.kind === "elsewhere") {
      if (onOpenInTree && entry.chart) onOpenInTree(entry.chart);
      else setNotice(`${entry.label}: open it from ${opensFrom(entry, modern)}.`);
      return;
    }
    setOpen({ kind: entry.id, saved: null, chart: null, key: Date.now() });
    setTab("detail");
  };
  const openChart = (chart: SavedChart) => {
    setOpen({ kind: chart.kind, saved: null, chart, key: Date.now() });
    setTab("detail");
  };
  const deleteChart = async (chart: SavedChart) => {
    setFailure(null);
    try {
      setChartEntries(await changeSavedList(SAVED_CHARTS, { remove: chart.id }));
      setChosen(null);
    } catch (failed) {
      setFailure(failureText(failed));
    }
  };
  const openSaved = (report: SavedReport) => {
    setOpen({ kind: report.kind, saved: report, key: Date.now() });
    setTab("detail");
  };
  const deleteSaved = async (report: SavedReport) => {
    setFailure(null);
    try {
      setSavedEntries(await changeSavedList(SAVED_REPORTS, { remove: report.id }));
      setChosen(null);
    } catch (failed) {
      setFailure(failureText(failed));
    }
  };
  const openBook = (book: Book) => {
    setOpen({ kind: "book", saved: null, book, key: Date.now() });
    setTab("detail");
  };
  const deleteBook = async (book: Book) => {
    setFailure(null);
    try {
      setBookEntries(await changeSavedList(SAVED_BOOKS, { remove: book.id }));
    } catch (failed) {
      setFailure(failureText(failed));
    }
  };
  const onSavePdfReady = useCallback((save: (() => void) | null) => setSavePdf(() => save), []);

  const openKind = open ? reportKind(open.kind) : undefined;
  const openChartKind = open && open.chart !== undefined ? chartKind(open.kind) : undefined;
  const detailLabel = openKind ? (open?.saved?.name ?? openKind.label) : openChartKind ? (open?.chart?.name ?? openChartKind.label) : open?.book ? open.book.name : "Detail";
  const actions = !modern && (
    <>
      <button
        type="button"
        title={chosenChart ? "Delete saved chart" : "Delete saved report"}
        disabled={!chosenSaved && !chosenChart}
        onClick={() => (chosenChart ? deleteChart(chosenChart) : chosenSaved && deleteSaved(chosenSaved))}
      >
        Delete
      </button>
      <button type="button" title="Save the report as a PDF" disabled={tab !== "detail" || !savePdf} onClick={() => savePdf?.()}>
        Save PDF
      </button>
    </>
  );

  return (
    <div className="publish-workspace">
      <SubNav
        ariaLabel="Publish"
        tabs={[
          { id: "collection", label: "Collection" },
          { id: "detail", label: detailLabel },
        ]}
        active={tab}
        onTab={(id) => setTab(id as "collection" | "detail")}
        actions={actions}
      />
      <Notice error={failure} onDismiss={() => setFailure(null)}>
        {notice}
      </Notice>
      {/* The open report stays mounted while the collection is shown, keeping its options. */}
      {open && openKind && (
        <div className="publish-detail" hidden={tab !== "detail"}>
          <ReportView
            key={open.key}
            kind={openKind}
            saved={open.saved}
            selectedPersonId={selectedPersonId}
            onSavedList={setSavedEntries}
            onSavePdfReady={onSavePdfReady}
          />
        </div>
      )}
      {open && openChartKind && (
        <div className="publish-detail" hidden={tab !== "detail"}>
          <ChartDesigner key={open.key} kind={openChartKind} saved={open.chart ?? null} selectedPersonId={selectedPersonId} onSavedList={setChartEntries} />
        </div>
      )}
      {open?.book && (
        <div className="publish-detail" hidden={tab !== "detail"}>
          <BookComposer key={open.key} book={open.book} onSavedList={setBookEntries} />
        </div>
      )}
      {tab === "detail" && !open && (
        <div className="publish-empty">
          <p>Nothing open yet.</p>
          <p className="hint">{modern ? "Choose a chart or report" : "Choose a chart or report in Collection, then Create."}</p>
        </div>
      )}
      {tab === "collection" && (
        <div className="publish-collection">
          <Pane title={modern ? undefined : "Charts & Reports"} className="publish-categories">
            <ul className="publish-list">
              {CATEGORIES.map((category) => {
                const count = ENTRIES.filter((entry) => entry.category === category).length;
                return (
                  <li key={category}>
                    <button type="button" aria-pressed={"category" in place && place.category === category} onClick={() => (setPlace({ category }), setChosen(null))}>
                      {category} <span className="muted">{count}</span>
                    </button>
                  </li>
                );
              })}
            </ul>
            {!modern && <h3>Saved Publications</h3>}
            <ul className="publish-list">
              {(["charts", "reports", "books"] as const).map((which) => (
                <li key={which}>
                  <button type="button" aria-pressed={"saved" in place && place.saved === which} onClick={() => (setPlace({ saved: which }), setChosen(null))}>
                    {SAVED_LABELS[which]} <span className="muted">{which === "reports" ? savedReports.length : which === "charts" ? savedCharts.length : savedBooks.length}</span>
                  </button>
                </li>
              ))}
            </ul>
          </Pane>
          <Pane className="publish-kinds">
            {"category" in place ? (
              <>
                <p className="muted">{countPhrase(inCategory.length, "kind", "kinds")}</p>
                {inCategory.length === 0 ? (
                  <p className="hint">No publications in this category.</p>
                ) : (
                  <ul className="publish-list" aria-label={place.category}>
                    {inCategory.map((entry) => (
                      <li key={entry.id}>
                        <button type="button" aria-pressed={chosen === entry.id} onClick={() => setChosen(entry.id)} onDoubleClick={() => create(entry)}>
                          <strong>{entry.label}</strong>
                          <span className="hint">{firstSentence(entry.description)}</span>
                        </button>
                      </li>
                    ))}
                  </ul>
                )}
              </>
            ) : place.saved === "reports" ? (
              <>
                <p className="muted">{`${formatCount(savedReports.length)} saved`}</p>
                {savedReports.length === 0 ? (
                  <p className="hint">
                    {emptySaved("reports", modern)}{" "}
                    <button type="button" className="link" onClick={() => setPlace({ category: "Genealogy Reports" })}>
                      Browse reports
                    </button>
                  </p>
                ) : (
                  <ul className="publish-list" aria-label="Saved Reports">
                    {savedReports.map((report) => (
                      <li key={report.id}>
                        <button type="button" aria-pressed={chosen === report.id} onClick={() => setChosen(report.id)} onDoubleClick={() => openSaved(report)}>
                          <strong>{report.name}</strong>
                          <span className="hint">{reportKind(report.kind)?.label}</span>
                        </button>
                      </li>
                    ))}
                  </ul>
                )}
                <ImportedPublicationsPanel revision={revision} onSaved={setSavedEntries} onSavedChart={setChartEntries} />
              </>
            ) : place.saved === "charts" && savedCharts.length > 0 ? (
              <>
                <p className="muted">{`${formatCount(savedCharts.length)} saved`}</p>
                <ul className="publish-list" aria-label="Saved Charts">
                  {savedCharts.map((chart) => (
                    <li key={chart.id}>
                      <button type="button" aria-pressed={chosen === chart.id} onClick={() => setChosen(chart.id)} onDoubleClick={() => openChart(chart)}>
                        <strong>{chart.name}</strong>
                        <span className="hint">{chartKind(chart.kind)?.label}</span>
                      </button>
                    </li>
                  ))}
                </ul>
                <ImportedPublicationsPanel revision={revision} onSaved={setSavedEntries} onSavedChart={setChartEntries} />
              </>
            ) : place.saved === "books" ? (
              <>
                <p className="muted">{`${formatCount(savedBooks.length)} saved`}</p>
                {savedBooks.length === 0 && <p className="hint">{emptySaved("books", modern)}</p>}
                <ul className="publish-list" aria-label="Saved Books">
                  {savedBooks.map((book) => (
                    <li key={book.id}>
                      <button type="button" onDoubleClick={() => openBook(book)} onClick={() => openBook(book)}>
                        <strong>{book.name}</strong>
                        <span className="hint">{countPhrase(book.items.length, "item", "items")}</span>
                      </button>
                      <button type="button" aria-label={`Delete ${book.name}`} onClick={() => deleteBook(book)}>
                        Delete
                      </button>
                    </li>
                  ))}
                </ul>
                <button type="button" onClick={() => openBook(newBook(currentYear))}>
                  Create Book
                </button>
              </>
            ) : (
              <>
                <p className="muted">0 saved</p>
                <p className="hint">{emptySaved(place.saved, modern)}</p>
                {place.saved === "charts" && <ImportedPublicationsPanel revision={revision} onSaved={setSavedEntries} onSavedChart={setChartEntries} />}
              </>
            )}
          </Pane>
          <Pane className="publish-entry">
            {chosenEntry ? (
              <>
                <h3>{chosenEntry.label}</h3>
                <p className="muted">{chosenEntry.category}</p>
                <p>{chosenEntry.description}</p>
                {chosenEntry.kind === "elsewhere" && <p className="hint">{`Opens from ${opensFrom(chosenEntry, modern)}.`}</p>}
                <button type="button" onClick={() => create(chosenEntry)}>
                  {chosenEntry.category === "Charts" ? "Create Chart" : "Create Report"}
                </button>
              </>
            ) : chosenChart ? (
              <>
                <h3>{chosenChart.name}</h3>
                <p className="muted">{chartKind(chosenChart.kind)?.label}</p>
                <p>{chartKind(chosenChart.kind)?.description}</p>
                <button type="button" onClick={() => openChart(chosenChart)}>
                  Create Chart
                </button>
                <button type="button" onClick={() => deleteChart(chosenChart)}>
                  Delete
                </button>
              </>
            ) : chosenSaved ? (
              <>
                <h3>{chosenSaved.name}</h3>
                <p className="muted">{reportKind(chosenSaved.kind)?.label}</p>
                <p>{reportKind(chosenSaved.kind)?.description}</p>
                <button type="button" onClick={() => openSaved(chosenSaved)}>
                  Create Report
                </button>
                <button type="button" onClick={() => deleteSaved(chosenSaved)}>
                  Delete
                </button>
              </>
            ) : (
              <p className="hint">{"category" in place ? "Choose a publication to see what it contains." : "Choose a saved publication to see what it contains."}</p>
            )}
          </Pane>
        </div>
      )}
    </div>
  );
}
