// The report, chart and book engines in the test's own thread, where there are no workers: the same
// messages, handled one after another.
import type { BookConnection } from "../publish/book/bookClient";
import { BookEngine, type BookMessage, type BookReply } from "../publish/book/bookEngine";
import type { ChartConnection } from "../publish/charts/chartClient";
import { ChartEngine, type ChartMessage, type ChartReply } from "../publish/charts/chartEngine";
import type { EngineConnection } from "../publish/reportClient";
import { ReportEngine, type EngineMessage, type EngineReply } from "../publish/reportEngine";

interface Connection<M, R> {
  send(message: M): void;
  onReply(listener: (reply: R) => void): void;
  close(): void;
}

function inPage<M, R>(make: (post: (reply: R) => void) => { handle(message: M): Promise<void> }): Connection<M, R> {
  let listener: (reply: R) => void = () => {};
  const engine = make((reply) => listener(reply));
  let queue = Promise.resolve();
  return {
    send: (message) => {
      queue = queue.then(() => engine.handle(message));
    },
    onReply: (next) => (listener = next),
    close: () => (listener = () => {}),
  };
}

export async function connectEngine(): Promise<EngineConnection> {
  return inPage<EngineMessage, EngineReply>((post) => new ReportEngine(post));
}

export function connectChartEngine(): ChartConnection {
  return inPage<ChartMessage, ChartReply>((post) => new ChartEngine(post));
}

export function connectBookEngine(): BookConnection {
  return inPage<BookMessage, BookReply>((post) => new BookEngine(post));
}
