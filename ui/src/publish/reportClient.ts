// The page's side of the report engine, which runs in a module worker of the window.
import type { EngineMessage, EngineReply } from "./reportEngine";
import { packed } from "./workerData";

export interface EngineConnection {
  send(message: EngineMessage): void;
  onReply(listener: (reply: EngineReply) => void): void;
  close(): void;
}

export async function connectEngine(): Promise<EngineConnection> {
  const worker = new Worker(new URL("./reportWorker.ts", import.meta.url), { type: "module" });
  return {
    send: (message) => worker.postMessage(packed(message)),
    onReply: (listener) => {
      worker.onmessage = (event: MessageEvent<EngineReply>) => listener(event.data);
      worker.onerror = (event) => listener({ type: "failed", id: Number.MAX_SAFE_INTEGER, message: event.message || "The report engine stopped" });
    },
    close: () => worker.terminate(),
  };
}
