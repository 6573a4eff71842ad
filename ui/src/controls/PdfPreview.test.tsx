// @vitest-environment happy-dom
// pdf.js itself needs a newer Node than the tests run on, so a fake of its document interface
// stands in: pages of given sizes whose drawing the test finishes when it likes.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { settle } from "../testing/fakeShell";
import { cleanUpPage, renderUi, user } from "../testing/render";
import type { PdfPreviewProps } from "./PdfPreview";

interface Render {
  page: number;
  canvas: HTMLCanvasElement;
  done: boolean;
  finish: () => void;
  fail: (failure: Error) => void;
  cancelled: boolean;
}

const pdf = vi.hoisted(() => ({
  sizes: [] as [number, number][],
  openFailure: null as Error | null,
  holdRenders: false,
  // As in its renderer worker, each page comes as one picture that the canvas factory puts up.
  framesFromWorker: false,
  renders: [] as Render[],
  opened: [] as { data: Uint8Array; params: Record<string, unknown>; destroyed: boolean }[],
}));

vi.mock("pdfjs-dist", () => ({
  GlobalWorkerOptions: {},
  PDFWorker: class {},
  VerbosityLevel: { ERRORS: 0 },
  getDocument(params: { data: Uint8Array; CanvasFactory: new () => { getNoAlphaContext: (canvas: HTMLCanvasElement) => { drawImage: (picture: object) => void } } }) {
    // The real worker takes the buffer over, leaving the one handed in empty.
    structuredClone(params.data.buffer, { transfer: [params.data.buffer as ArrayBuffer] });
    const record = { data: params.data, params, destroyed: false };
    pdf.opened.push(record);
    // As in pdf.js, the document itself has no destroy: its loading task destroys it.
    const document = {
      numPages: pdf.sizes.length,
      getPage: async (number: number) => ({
        getViewport: ({ scale }: { scale: number }) => {
          const [width, height] = pdf.sizes[number - 1];
          return { width: width * scale, height: height * scale };
        },
        cleanup: () => {},
        render: ({ canvas }: { canvas: HTMLCanvasElement }) => {
          const frame = () => pdf.framesFromWorker && new params.CanvasFactory().getNoAlphaContext(canvas).drawImage({ width: canvas.width, height: canvas.height });
          let finish = () => {};
          let fail = (_failure: Error) => {};
          const promise = new Promise<void>((resolve, reject) => {
            finish = resolve;
            fail = reject;
          });
          const render: Render = { page: number, canvas, done: false, finish: () => ((render.done = true), frame(), finish()), fail, cancelled: false };
          pdf.renders.push(render);
          if (!pdf.holdRenders) render.finish();
          return {
            promise,
            cancel: () => {
              render.cancelled = true;
              fail(Object.assign(new Error("Rendering cancelled"), { name: "RenderingCancelledException" }));
            },
          };
        },
      }),
    };
    return {
      promise: pdf.openFailure ? Promise.reject(pdf.openFailure) : Promise.resolve(document),
      destroy: async () => void (record.destroyed = true),
    };
  },
}));

// The watcher of the scrolling area: the test says which pages are within its margin.
class FakeWatcher {
  static all: FakeWatcher[] = [];
  targets = new Set<Element>();
  connected = true;
  constructor(
    readonly callback: (entries: { target: Element; isIntersecting: boolean }[]) => void,
    readonly options: { rootMargin?: string },
  ) {
    FakeWatcher.all.push(this);
  }
  observe(target: Element) {
    this.targets.add(target);
  }
  disconnect() {
    this.connected = false;
  }
  show(pages: Iterable<number>) {
    const near = new Set(pages);
    const page = (target: Element) => Number(target.querySelector("canvas")!.dataset.page);
    this.callback([...this.targets].map((target) => ({ target, isIntersecting: near.has(page(target)) })));
  }
}

class FakeResize {
  static all: FakeResize[] = [];
  constructor(readonly callback: () => void) {
    FakeResize.all.push(this);
  }
  observe() {}
  disconnect() {}
}

beforeEach(() => {
  Object.assign(pdf, { sizes: [], openFailure: null, holdRenders: false, framesFromWorker: false, renders: [], opened: [] });
  FakeWatcher.all = [];
  FakeResize.all = [];
  vi.stubGlobal("IntersectionObserver", FakeWatcher);
  vi.stubGlobal("ResizeObserver", FakeResize);
});
afterEach(cleanUpPage);

const letterPages = (count: number) => Array.from({ length: count }, (): [number, number] => [612, 792]);

async function preview(props: Partial<PdfPreviewProps> = {}) {
  const { PdfPreview } = await import("./PdfPreview");
  const handlers = { onReady: vi.fn(), onPrintReady: vi.fn(), onError: vi.fn() };
  const bytes = new Uint8Array([37, 80, 68, 70]);
  const all = (more: Partial<PdfPreviewProps>) => ({ bytes, zoom: 100, printing: false, ...handlers, ...props, ...more });
  const rendered = await renderUi(<PdfPreview {...all({})} />);
  await user(settle);
  const root = rendered.container;
  const canvas = (number: number) => root.querySelector<HTMLCanvasElement>(`canvas[data-page="${number}"]`)!;
  const drawn = () => [...root.querySelectorAll<HTMLCanvasElement>("canvas[data-drawn]")].map((element) => Number(element.dataset.page));
  const watcher = () => FakeWatcher.all[FakeWatcher.all.length - 1];
  const show = (pages: Iterable<number>) =>
    user(async () => {
      watcher().show(pages);
      await settle();
    });
  const rerender = async (more: Partial<PdfPreviewProps>) => {
    await rendered.rerender(<PdfPreview {...all(more)} />);
    await user(settle);
  };
  return { root, bytes, canvas, drawn, watcher, show, rerender, unmount: rendered.unmount, ...handlers };
}

describe("opening a PDF", () => {
  it("reads a copy of the bytes and lays every page out at the first page's size", async () => {
    pdf.sizes = [[612, 792], [842, 595], [612, 792]];
    const view = await preview();
    expect(view.bytes.byteLength).toBe(4);
    expect([pdf.opened[0].data === view.bytes, pdf.opened[0].data.byteLength]).toEqual([false, 0]);
    for (const key of ["cMapUrl", "standardFontDataUrl", "wasmUrl"]) expect(String(pdf.opened[0].params[key])).toMatch(/\/pdfjs\/\w+\/$/);
    const frames = [...view.root.querySelectorAll<HTMLElement>(".report-pages > .report-page")];
    expect(frames.map((frame) => [frame.style.width, frame.style.height])).toEqual(Array(3).fill(["816px", "1056px"]));
    expect(view.canvas(2).getAttribute("aria-label")).toBe("Page 2 of 3");
    await view.show([2]);
    expect([view.canvas(2).width, view.canvas(2).height]).toEqual([Math.ceil(842 * (4 / 3)), Math.ceil(595 * (4 / 3))]);
    expect(view.onReady).toHaveBeenCalledWith(3);
  });

  it("reports corrupt bytes and draws no pages", async () => {
    pdf.openFailure = new Error("Invalid PDF structure.");
    const view = await preview();
    expect(view.onError).toHaveBeenCalledWith("Could not open the PDF: Invalid PDF structure.");
    expect(view.root.querySelectorAll("canvas")).toHaveLength(0);
    expect(view.root.querySelector("[role='status']")?.textContent).toBe("Rendering preview…");
  });

  it("reports a page that cannot be drawn", async () => {
    pdf.sizes = letterPages(2);
    pdf.holdRenders = true;
    const view = await preview();
    await view.show([1]);
    await user(async () => {
      pdf.renders[0].fail(new Error("bad XObject"));
      await settle();
    });
    expect(view.onError).toHaveBeenCalledWith("Could not display the PDF: bad XObject");
  });

  it("closes the earlier document when the bytes change, cancelling its drawing", async () => {
    pdf.sizes = letterPages(3);
    pdf.holdRenders = true;
    const view = await preview();
    await view.show([1]);
    await view.rerender({ bytes: new Uint8Array([1]) });
    expect([pdf.opened[0].destroyed, pdf.renders[0].cancelled, pdf.opened.length]).toEqual([true, true, 2]);
    // Both documents are read by the one worker that every preview shares.
    expect(pdf.opened[1].params.worker).toBeDefined();
    expect(pdf.opened[1].params.worker).toBe(pdf.opened[0].params.worker);
    expect(view.onError).not.toHaveBeenCalled();
    await view.unmount();
    expect(pdf.opened[1].destroyed).toBe(true);
  });

  it("keeps the earlier document's pages in view until the next one draws over them, its glyphs as outlines", async () => {
    pdf.sizes = letterPages(3);
    const view = await preview();
    await view.show([1, 2]);
    const kept = [view.canvas(1), view.canvas(1).width];
    pdf.holdRenders = true;
    await view.rerender({ bytes: new Uint8Array([1]) });
    expect([view.canvas(1), view.canvas(1).width, view.drawn()]).toEqual([...kept, []]);
    await view.show([1]);
    expect([pdf.renders.at(-1)!.page, view.canvas(1).width]).toEqual([1, kept[1]]);
    await user(async () => {
      pdf.renders.at(-1)!.finish();
      await settle();
    });
    expect([view.drawn(), view.canvas(2).width]).toEqual([[1], 0]);
    expect(pdf.opened.map((opened) => opened.params.disableFontFace)).toEqual([true, true]);
  });
});

describe("drawing while scrolling", () => {
  it("keeps only the pages within 800 px of the view of a 200-page report", async () => {
    pdf.sizes = letterPages(200);
    const view = await preview();
    expect(view.watcher().options.rootMargin).toBe("800px 0px");
    await view.show([1, 2, 3]);
    expect(view.drawn()).toEqual([1, 2, 3]);
    await view.show([120, 121]);
    await view.show([199, 200]);
    expect(view.drawn()).toEqual([199, 200]);
    expect([view.canvas(1).width, view.canvas(120).height]).toEqual([0, 0]);
    expect(view.onReady).toHaveBeenCalledTimes(7);
    expect(view.onReady).toHaveBeenLastCalledWith(200);
  });

  it("leaves the pages out of view untouched when a new document's watcher releases them", async () => {
    pdf.sizes = letterPages(200);
    const view = await preview();
    await view.show([1, 2]);
    await view.rerender({ bytes: new Uint8Array([1]) });
    const changed = new Set<string>();
    const observer = new MutationObserver((records) => records.forEach((record) => changed.add((record.target as HTMLElement).dataset.page!)));
    observer.observe(view.root, { subtree: true, attributes: true, attributeFilter: ["width", "height"] });
    await view.show([1, 2]);
    await user(settle);
    observer.disconnect();
    expect([view.drawn(), [...changed]]).toEqual([[1, 2], []]);
  });

  it("releases a page that leaves while it is being drawn once its drawing ends", async () => {
    pdf.sizes = letterPages(20);
    pdf.holdRenders = true;
    const view = await preview();
    await view.show([10]);
    await view.show([]);
    await view.show([]);
    expect(pdf.renders).toHaveLength(1);
    await user(async () => {
      pdf.renders[0].finish();
      await settle();
    });
    expect([view.drawn(), view.canvas(10).width, view.onReady.mock.calls.length]).toEqual([[], 0, 0]);
  });
});

describe("printing", () => {
  it("draws every page in turn at the print's scale, even those never scrolled to, before saying it is ready", async () => {
    pdf.sizes = letterPages(5);
    const view = await preview({ zoom: 50 });
    await view.show([1]);
    expect(view.canvas(1).width).toBe(408);
    const scrolling = view.watcher();
    pdf.holdRenders = true;
    await view.rerender({ printing: true });
    expect(scrolling.connected).toBe(false);
    // One page at a time, the one scrolled to first, then the others in order.
    for (let page = 1; page <= 5; page += 1) {
      const pending = pdf.renders.filter((render) => !render.done);
      expect(pending.map((render) => render.page)).toEqual([page]);
      expect(view.onPrintReady).not.toHaveBeenCalled();
      await user(async () => {
        pending[0].finish();
        await settle();
      });
    }
    expect(view.drawn()).toEqual([1, 2, 3, 4, 5]);
    expect([1, 5].map((page) => view.canvas(page).width)).toEqual([1632, 1632]);
    expect(view.onPrintReady).toHaveBeenCalledTimes(1);
    pdf.holdRenders = false;
    await view.rerender({ printing: false });
    await view.show([5]);
    expect([view.drawn(), view.canvas(5).width]).toEqual([[5], 408]);
  });
});

describe("zoom", () => {
  it.each([
    [854, 1],
    [2000, 1],
    [446, 0.5],
    [100, 0.1],
    [0, 0.1],
  ])("fits an area %i px wide at %f", async (width, factor) => {
    const { fitFactor } = await import("./PdfPreview");
    expect(fitFactor(width, 816)).toBeCloseTo(factor);
  });

  it("draws the pages in view again at the pixels they are shown with as the zoom changes", async () => {
    pdf.sizes = letterPages(3);
    pdf.holdRenders = true;
    const view = await preview({ zoom: 100 });
    await view.show([1, 2]);
    await user(async () => {
      pdf.renders[0].finish();
      await settle();
    });
    // Page 2 is still being drawn at the old zoom: it is drawn once more when that ends.
    await view.rerender({ zoom: 150 });
    expect(pdf.renders.map((render) => [render.page, render.done])).toEqual([[1, true], [2, false], [1, false]]);
    expect([view.canvas(1).width, view.drawn()]).toEqual([1224, [1]]);
    pdf.holdRenders = false;
    await user(async () => {
      for (const render of pdf.renders.filter((render) => !render.done)) render.finish();
      await settle();
    });
    expect(pdf.renders.map((render) => render.page)).toEqual([1, 2, 1, 2]);
    expect([view.drawn(), view.canvas(2).width, view.canvas(3).width]).toEqual([[1, 2], 1224, 0]);
    vi.stubGlobal("devicePixelRatio", 2);
    await view.rerender({ zoom: 75 });
    expect([view.canvas(1).width, view.canvas(2).width]).toEqual([1224, 1224]);
  });

  it("keeps a page's picture in view until the renderer worker's picture at the new zoom replaces it", async () => {
    vi.stubGlobal("Worker", class {});
    vi.stubGlobal("OffscreenCanvas", class {});
    Object.defineProperty(document, "fonts", { value: {}, configurable: true });
    pdf.sizes = letterPages(1);
    pdf.framesFromWorker = true;
    const view = await preview({ zoom: 100 });
    await view.show([1]);
    expect([view.canvas(1).width, view.drawn()]).toEqual([816, [1]]);
    pdf.holdRenders = true;
    await view.rerender({ zoom: 50 });
    const drawing = pdf.renders.at(-1)!;
    expect([drawing.canvas === view.canvas(1), drawing.canvas.width, view.canvas(1).width]).toEqual([false, 408, 816]);
    await user(async () => {
      drawing.finish();
      await settle();
    });
    expect([view.canvas(1).width, view.canvas(1).height, view.drawn()]).toEqual([408, 528, [1]]);
    Reflect.deleteProperty(document, "fonts");
  });

  it("scales the column by the zoom, or by the fit factor as the area changes size", async () => {
    pdf.sizes = letterPages(1);
    const view = await preview({ zoom: 125 });
    const column = () => view.root.querySelector<HTMLElement>(".report-pages")!.style.zoom;
    expect(column()).toBe("1.25");
    await view.rerender({ zoom: 0 });
    Object.defineProperty(view.root.querySelector(".pdf-preview")!, "clientWidth", { value: 446, configurable: true });
    await user(() => FakeResize.all[0].callback());
    expect(column()).toBe("0.5");
  });
});
