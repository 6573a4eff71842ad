// The page's side of the chart engine, which runs in the report worker.
import type { ChartMessage, ChartReply } from "./chartEngine";
import { packed } from "../workerData";

export interface ChartConnection {
  send(message: ChartMessage): void;
  onReply(listener: (reply: ChartReply) => void): void;
  close(): void;
}

export function connectChartEngine(): ChartConnection {
  const worker = new Worker(new URL("../reportWorker.ts", import.meta.url), { type: "module" });
  return {
    send: (message) => worker.postMessage(packed(message)),
    onReply: (listener) => {
      worker.onmessage = (event: MessageEvent<ChartReply>) => listener(event.data);
      worker.onerror = (event) => listener({ type: "chartFailed", id: Number.MAX_SAFE_INTEGER, message: event.message || "The chart engine stopped" });
    },
    close: () => worker.terminate(),
  };
}
