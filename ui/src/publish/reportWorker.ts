// The module worker the report view composes its reports in.
import { BookEngine, isBookMessage, type BookMessage } from "./book/bookEngine";
import { ChartEngine, isChartMessage, type ChartMessage } from "./charts/chartEngine";
import { ReportEngine, type EngineMessage } from "./reportEngine";
import { unpacked } from "./workerData";

const scope = self as unknown as {
  postMessage(message: unknown, transfer?: Transferable[]): void;
  onmessage: ((event: MessageEvent<EngineMessage | ChartMessage | BookMessage>) => void) | null;
  kivoraReportEngine?: boolean;
};

// The chunks loaded on demand (pdfmake) import helpers from this entry chunk, and WebKit may
// evaluate it a second time for them: the engine and its loaded data must survive that.
if (!scope.kivoraReportEngine) {
  scope.kivoraReportEngine = true;
  const engine = new ReportEngine((reply, transfer) => scope.postMessage(reply, transfer ?? []));
  // The chart designer composes its charts here too.
  const charts = new ChartEngine((reply, transfer) => scope.postMessage(reply, transfer ?? []));
  // And the book composer its books.
  const books = new BookEngine((reply, transfer) => scope.postMessage(reply, transfer ?? []));
  // Messages are handled one after another, so that a model is built before the PDF that needs it.
  let queue = Promise.resolve();
  scope.onmessage = (event) => {
    const message = unpacked(event.data);
    queue = queue.then(() => (isBookMessage(message) ? books.handle(message) : isChartMessage(message) ? charts.handle(message) : engine.handle(message)));
  };
}
