// The chart engine in the test's own thread, where there are no workers: the same messages,
// handled one after another.
import type { ChartConnection } from "../publish/charts/chartClient";
import { ChartEngine, type ChartReply } from "../publish/charts/chartEngine";

export function connectChartEngine(): ChartConnection {
  let listener: (reply: ChartReply) => void = () => {};
  const engine = new ChartEngine((reply) => listener(reply));
  let queue = Promise.resolve();
  return {
    send: (message) => {
      queue = queue.then(() => engine.handle(message));
    },
    onReply: (next) => (listener = next),
    close: () => (listener = () => {}),
  };
}
