// Draws a PDF made in the page as a column of page images with pdf.js, the pages drawn in its
// renderer worker where the browser allows. Only the pages near the visible area are drawn and
// kept, so a long report stays light; printing draws every page first.
import { useEffect, useRef, useState, type CSSProperties, type RefObject } from "react";
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";
import rendererUrl from "pdfjs-dist/build/pdf.renderer.min.mjs?url";
import { failureText } from "../backend/bridge";
import "./PdfPreview.css";

// The small part of pdf.js's document interface that the preview uses.
export interface PdfRenderTask {
  promise: Promise<void>;
  cancel: () => void;
}

export interface PdfPage {
  getViewport: (options: { scale: number }) => { width: number; height: number };
  render: (options: { canvas: HTMLCanvasElement; viewport: { width: number; height: number } }) => PdfRenderTask;
  cleanup: () => unknown;
}

export interface PdfDocument {
  numPages: number;
  getPage: (number: number) => Promise<PdfPage>;
}

// A document is destroyed through the task that opens it, before or after it has opened.
interface PdfLoadingTask {
  promise: Promise<PdfDocument>;
  destroy: () => Promise<void>;
}

interface PdfEngine {
  open: (data: Uint8Array) => PdfLoadingTask;
}

export const CSS_PER_POINT = 96 / 72;
// Printing draws pages at twice the screen's size at 100 %, whatever the preview's zoom.
const PRINT_SCALE = 2 * CSS_PER_POINT;
const LETTER = { width: 816, height: 1056 };
// How far outside the visible area pages stay drawn.
export const KEEP_MARGIN_PX = 800;
// The column's padding and scroll bar, left beside the page when it fits the width.
const FIT_GUTTER_PX = 38;

// The character maps, standard fonts, colour profiles and image decoders come with the page's
// own assets (under "pdfjs/"), so a PDF without embedded fonts renders offline.
function assetUrl(directory: string): string {
  return new URL(`pdfjs/${directory}/`, document.baseURI).href;
}

let engine: Promise<PdfEngine> | null = null;

// The preview's shown canvas behind each stand-in that pdf.js draws a page for (below).
const shownCanvases = new WeakMap<HTMLCanvasElement, HTMLCanvasElement>();

// Where pdf.js draws pages in its renderer worker (the same test as its own), it puts each drawn
// page on the canvas with drawImage: a copy of some 3.4 million pixels on the window's thread,
// 3–28 ms a page. A preview's page is drawn for a stand-in canvas of the picture's size instead,
// and the shown canvas takes the finished picture over, which copies nothing; it is sized in the
// same step, so the page in view is never cleared before its new picture is there. Other
// canvases (a book's pages drawn to be encoded) keep the ordinary context.
function drawsInWorker(): boolean {
  return typeof Worker !== "undefined" && typeof OffscreenCanvas !== "undefined" && Boolean(document.fonts);
}

interface CanvasEntry {
  canvas: HTMLCanvasElement | null;
  context: CanvasRenderingContext2D | null;
}

class PreviewCanvasFactory {
  create(width: number, height: number): CanvasEntry {
    if (width <= 0 || height <= 0) throw new Error("Invalid canvas size");
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    return { canvas, context: canvas.getContext("2d", { willReadFrequently: true }) };
  }

  reset(entry: CanvasEntry, width: number, height: number): void {
    if (!entry.canvas) throw new Error("Canvas is not specified");
    entry.canvas.width = width;
    entry.canvas.height = height;
  }

  destroy(entry: CanvasEntry): void {
    if (entry.canvas) entry.canvas.width = entry.canvas.height = 0;
    entry.canvas = null;
    entry.context = null;
  }

  getNoAlphaContext(canvas: HTMLCanvasElement): unknown {
    const shown = shownCanvases.get(canvas);
    if (!shown) return canvas.getContext("2d", { alpha: false, willReadFrequently: true });
    return {
      drawImage: (picture: ImageBitmap) => {
        sizeCanvas(shown, picture.width, picture.height);
        shown.getContext("bitmaprenderer")?.transferFromImageBitmap(picture);
      },
    };
  }
}

// One renderer worker stays for the documents, each connecting to it in turn, instead of one
// started for each new PDF before its first page could be drawn; a second document open at the
// same time starts one of its own, as does every document where this one cannot start.
function keptRenderer(): Worker[] {
  if (!drawsInWorker()) return [];
  try {
    return [new Worker(rendererUrl, { type: "module" })];
  } catch {
    return [];
  }
}

// Loaded on first use and shared by every preview; a failed load is forgotten, so the next
// preview tries again.
function loadEngine(): Promise<PdfEngine> {
  engine ??= import("pdfjs-dist").then(
    (pdfjs) => {
      pdfjs.GlobalWorkerOptions.workerSrc = workerUrl;
      // Pages drawn on the window's thread held it for tens of milliseconds a frame.
      pdfjs.GlobalWorkerOptions.rendererSrc = rendererUrl;
      pdfjs.GlobalWorkerOptions.rendererPorts = keptRenderer();
      // One worker for every document: starting a worker of its own would cost each opening
      // more than its parsing. Its warnings stay out of the console: a document closed while
      // its pages are still read (the preview left, or a newer PDF made) is warned about there.
      const verbosity = pdfjs.VerbosityLevel.ERRORS;
      const worker = new pdfjs.PDFWorker({ verbosity });
      return {
        open: (data) =>
          pdfjs.getDocument({
            data,
            worker,
            verbosity,
            cMapUrl: assetUrl("cmaps"),
            cMapPacked: true,
            standardFontDataUrl: assetUrl("standard_fonts"),
            iccUrl: assetUrl("iccs"),
            wasmUrl: assetUrl("wasm"),
            // Glyphs drawn as outlines: a font face loaded for each document is parsed on the
            // window's thread.
            disableFontFace: true,
            CanvasFactory: PreviewCanvasFactory,
            disableWorkerRendering: !drawsInWorker(),
          }) as unknown as PdfLoadingTask,
      };
    },
    (failure: unknown) => {
      engine = null;
      throw failure;
    },
  );
  return engine;
}

// Opens a PDF with the preview's pdf.js (its one worker, character maps, fonts and decoders), for
// drawing a file's pages elsewhere; `close` releases it.
export async function openPdf(bytes: Uint8Array): Promise<{ document: PdfDocument; close: () => Promise<void> }> {
  const task = (await loadEngine()).open(bytes);
  try {
    return { document: await task.promise, close: () => task.destroy() };
  } catch (failure) {
    void task.destroy();
    throw failure;
  }
}

// Loads pdf.js and starts its worker ahead of a preview, while its caller is still making the
// document; a failure here is left for the preview to meet and report.
export function preparePdfPreview(): void {
  loadEngine().catch(() => {});
}

// The scale at which the page fills the width of the area holding the preview, never above the
// page's natural size nor below a tenth of it.
export function fitFactor(areaWidth: number, pageWidth: number): number {
  if (!(pageWidth > 0)) return 1;
  return Math.min(1, Math.max(0.1, (areaWidth - FIT_GUTTER_PX) / pageWidth));
}

// The nearest ancestor that scrolls: the root the previews watch their pages against.
export function scrollingArea(element: Element): Element | null {
  for (let parent = element.parentElement; parent; parent = parent.parentElement) {
    if (/(auto|scroll)/.test(getComputedStyle(parent).overflowY)) return parent;
  }
  return null;
}

function isCancellation(failure: unknown): boolean {
  return failure instanceof Error && failure.name === "RenderingCancelledException";
}

// Sizing a canvas clears it: one of the same size keeps what it shows until drawn over.
function sizeCanvas(canvas: HTMLCanvasElement, width: number, height: number): void {
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
}

// What pdf.js draws a page on: the shown canvas itself, or a stand-in for it (above).
function drawingCanvas(shown: HTMLCanvasElement, width: number, height: number): HTMLCanvasElement {
  if (!drawsInWorker()) {
    sizeCanvas(shown, width, height);
    return shown;
  }
  const standIn = document.createElement("canvas");
  [standIn.width, standIn.height] = [width, height];
  shownCanvases.set(standIn, shown);
  return standIn;
}

// The pixels a page is drawn with for each of its points: as many as it is shown with, so that
// the window puts the picture up without scaling it (a picture larger than shown cost 42–146 ms
// of the window's thread as each new page was first painted), and it stays sharp at every zoom.
export function bitmapScale(shownFactor: number, printing: boolean, pixelRatio: number): number {
  return printing ? PRINT_SCALE : CSS_PER_POINT * shownFactor * (pixelRatio > 0 ? pixelRatio : 1);
}

// A canvas already empty is left alone: setting its size, even to the same, changes the page,
// and a new document's watcher releases every page out of view at once.
function release(canvas: HTMLCanvasElement | undefined): void {
  if (!canvas) return;
  sizeCanvas(canvas, 0, 0);
  delete canvas.dataset.drawn;
}

// One opened document and what is drawn of it; it ends when the bytes change or the preview goes.
class Session {
  alive = true;
  // The pixels per point pages are drawn with now, and those each drawn page has.
  scale = PRINT_SCALE;
  readonly drawnScales = new Map<number, number>();
  readonly wanted = new Set<number>();
  readonly drawing = new Map<number, Promise<void>>();
  readonly tasks = new Map<number, PdfRenderTask>();

  constructor(
    readonly document: PdfDocument,
    readonly canvases: Map<number, HTMLCanvasElement>,
    readonly onDrawn: () => void,
  ) {}

  private current(number: number): boolean {
    return Boolean(this.canvases.get(number)?.dataset.drawn) && this.drawnScales.get(number) === this.scale;
  }

  // Resolves once the page is drawn at the scale of the moment, or given up because it is no
  // longer wanted. A page drawn at another scale stays in view until drawn again.
  draw(number: number): Promise<void> {
    const canvas = this.canvases.get(number);
    if (!this.alive || this.current(number)) return Promise.resolve();
    const running = this.drawing.get(number);
    if (running) return running;
    if (!canvas) return Promise.reject(new Error(`page ${number} has no canvas`));
    const work = this.render(number, canvas).finally(() => {
      this.drawing.delete(number);
      this.tasks.delete(number);
    });
    this.drawing.set(number, work);
    return work;
  }

  // Draws until the page has the scale of the moment, which may change while it is drawn.
  private async render(number: number, canvas: HTMLCanvasElement): Promise<void> {
    const page = await this.document.getPage(number);
    try {
      while (this.alive && this.wanted.has(number) && !this.current(number)) {
        const scale = this.scale;
        const viewport = page.getViewport({ scale });
        const drawn = drawingCanvas(canvas, Math.ceil(viewport.width), Math.ceil(viewport.height));
        const task = page.render({ canvas: drawn, viewport });
        this.tasks.set(number, task);
        await task.promise;
        if (!this.alive || !this.wanted.has(number)) {
          release(canvas);
          return;
        }
        canvas.dataset.drawn = "true";
        this.drawnScales.set(number, scale);
        this.onDrawn();
      }
    } finally {
      page.cleanup();
    }
  }

  // Pages in view drawn at another scale are drawn again at this one.
  rescale(scale: number, report: (failure: unknown) => void): void {
    this.scale = scale;
    for (const number of this.wanted) this.draw(number).catch(report);
  }

  unwant(number: number): void {
    this.wanted.delete(number);
    this.drawnScales.delete(number);
    if (!this.drawing.has(number)) release(this.canvases.get(number));
    else delete this.canvases.get(number)?.dataset.drawn;
  }

  cancelRenders(): void {
    for (const task of this.tasks.values()) task.cancel();
  }

  close(): void {
    this.alive = false;
    this.cancelRenders();
  }
}

// A page that cannot be drawn is told to the caller; a drawing given up is not.
function failureReport(session: Session, callbacks: RefObject<Pick<PdfPreviewProps, "onError">>): (failure: unknown) => void {
  return (failure) => {
    if (session.alive && !isCancellation(failure)) callbacks.current.onError?.(`Could not display the PDF: ${failureText(failure)}`);
  };
}

// The width of the area holding a preview, followed as it changes.
export function useAreaWidth(holder: RefObject<HTMLElement | null>): number {
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const element = holder.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    setWidth(element.clientWidth);
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, [holder]);
  return width;
}

export interface PdfPreviewProps {
  // The whole PDF file; the preview reads a copy, so the caller's buffer stays usable.
  bytes: Uint8Array;
  // A percentage, or 0 to fit the width.
  zoom: number;
  // True while the caller wants a print; `onPrintReady` says when every page is drawn.
  printing: boolean;
  onReady?: (pageCount: number) => void;
  onPrintReady?: () => void;
  onError?: (message: string) => void;
}

interface Opened {
  session: Session;
  count: number;
  size: { width: number; height: number };
}

export function PdfPreview({ bytes, zoom, printing, onReady, onPrintReady, onError }: PdfPreviewProps) {
  const holder = useRef<HTMLDivElement>(null);
  const canvases = useRef(new Map<number, HTMLCanvasElement>());
  const frames = useRef(new Map<number, HTMLDivElement>());
  const callbacks = useRef({ onReady, onPrintReady, onError });
  callbacks.current = { onReady, onPrintReady, onError };
  const [opened, setOpened] = useState<Opened | null>(null);

  useEffect(() => {
    let current = true;
    let session: Session | null = null;
    let loadingTask: PdfLoadingTask | null = null;
    // The earlier document's pages stay up until this one opens, so that the column is not taken
    // down and built again; they no longer count as drawn.
    for (const canvas of canvases.current.values()) delete canvas.dataset.drawn;
    (async () => {
      const pdf = await loadEngine();
      if (!current) return;
      const task = pdf.open(bytes.slice());
      loadingTask = task;
      const document = await task.promise;
      if (!current) return;
      const first = await document.getPage(1);
      const natural = first.getViewport({ scale: CSS_PER_POINT });
      first.cleanup();
      if (!current) return;
      const count = document.numPages;
      session = new Session(document, canvases.current, () => callbacks.current.onReady?.(count));
      setOpened({ session, count, size: { width: natural.width, height: natural.height } });
    })().catch((failure: unknown) => {
      if (current) callbacks.current.onError?.(`Could not open the PDF: ${failureText(failure)}`);
    });
    return () => {
      current = false;
      session?.close();
      void loadingTask?.destroy().catch(() => {});
    };
  }, [bytes]);

  const areaWidth = useAreaWidth(holder);
  const size = opened?.size ?? LETTER;
  const scale = zoom > 0 ? zoom / 100 : fitFactor(areaWidth, size.width);
  const pixelScale = bitmapScale(scale, printing, window.devicePixelRatio);

  useEffect(() => {
    if (opened) opened.session.rescale(pixelScale, failureReport(opened.session, callbacks));
  }, [opened, pixelScale]);

  // Scrolling: pages within the margin of the scrolling area are drawn, the others released.
  // Printing: every page is drawn in turn, then the caller is told.
  useEffect(() => {
    if (!opened) return;
    const { session, count } = opened;
    const report = failureReport(session, callbacks);
    if (printing) {
      let current = true;
      (async () => {
        for (let number = 1; number <= count && current; number += 1) {
          session.wanted.add(number);
          await session.draw(number);
        }
        if (current) callbacks.current.onPrintReady?.();
      })().catch(report);
      return () => {
        current = false;
        session.cancelRenders();
      };
    }
    const numberOf = new Map([...frames.current].map(([number, frame]) => [frame as Element, number]));
    const watcher = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          const number = numberOf.get(entry.target);
          if (number === undefined) continue;
          if (entry.isIntersecting) {
            session.wanted.add(number);
            session.draw(number).catch(report);
          } else {
            session.unwant(number);
          }
        }
      },
      { root: holder.current && scrollingArea(holder.current), rootMargin: `${KEEP_MARGIN_PX}px 0px` },
    );
    for (const frame of frames.current.values()) watcher.observe(frame);
    // A page being drawn goes on: printing, which may follow, waits for it.
    return () => watcher.disconnect();
  }, [opened, printing]);

  const frameStyle: CSSProperties = { width: `${size.width}px`, height: `${size.height}px` };

  return (
    <div ref={holder} className="pdf-preview">
      {!opened && (
        <p className="pdf-preview-status" role="status">
          Rendering preview…
        </p>
      )}
      {opened && (
        <div className="report-pages" style={{ zoom: scale }}>
          {Array.from({ length: opened.count }, (_, index) => index + 1).map((number) => (
            <div
              key={number}
              className="report-page"
              style={frameStyle}
              ref={(element) => {
                if (element) frames.current.set(number, element);
                else frames.current.delete(number);
              }}
            >
              <canvas
                data-page={number}
                role="img"
                aria-label={`Page ${number} of ${opened.count}`}
                ref={(element) => {
                  if (element) canvases.current.set(number, element);
                  else canvases.current.delete(number);
                }}
              />
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
