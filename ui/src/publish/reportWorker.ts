// The module worker the report view composes its reports in.
import { BookEngine, isBookMessage, type BookMessage } from "./book/bookEngine";
import { ChartEngine, isChartMessage, type ChartMessage } from "./charts/chartEngine";
import { ReportEngine, type EngineMessage } from "./reportEngine";
import { partsJoiner, postViewInParts } from "./treeParts";

const scope = self as unknown as {
  postMessage(message: unknown, transfer?: Transferable[]): void;
  onmessage: ((event: MessageEvent<EngineMessage | ChartMessage | BookMessage>) => void) | null;
  kivoraReportEngine?: boolean;
};

// The chunks loaded on demand (pdfmake) import helpers from this entry chunk, and WebKit may
// evaluate it a second time for them: the engine and its loaded data must survive that.
if (!scope.kivoraReportEngine) {
  scope.kivoraReportEngine = true;
  const post = (reply: unknown, transfer?: Transferable[]) => postViewInParts((part, moved) => scope.postMessage(part, moved ?? []), reply, transfer);
  const engine = new ReportEngine(post);
  // The chart designer composes its charts here too.
  const charts = new ChartEngine(post);
  // And the book composer its books.
  const books = new BookEngine(post);
  // Messages are handled one after another, so that a model is built before the PDF that needs it.
  let queue = Promise.resolve();
  // The tree's data comes in parts (treeParts.ts), joined before its message is handled.
  const receive = partsJoiner((data) => {
    const message = data as EngineMessage | ChartMessage | BookMessage;
    queue = queue.then(() => (isBookMessage(message) ? books.handle(message) : isChartMessage(message) ? charts.handle(message) : engine.handle(message)));
  });
  scope.onmessage = (event) => receive(event.data);
}
