// The page's side of the chart engine, which runs in the report worker.
import { partsSender, viewJoiner } from "../treeParts";
import type { ChartMessage, ChartReply } from "./chartEngine";

export interface ChartConnection {
  send(message: ChartMessage): void;
  onReply(listener: (reply: ChartReply) => void): void;
  close(): void;
}

export function connectChartEngine(): ChartConnection {
  const worker = new Worker(new URL("../reportWorker.ts", import.meta.url), { type: "module" });
  const send = partsSender((message, transfer) => worker.postMessage(message, transfer ?? []));
  return {
    send: (message) => send(message),
    onReply: (listener) => {
      const join = viewJoiner(listener);
      worker.onmessage = (event: MessageEvent<unknown>) => join(event.data);
      worker.onerror = (event) => listener({ type: "chartFailed", id: Number.MAX_SAFE_INTEGER, message: event.message || "The chart engine stopped" });
    },
    close: () => worker.terminate(),
  };
}
