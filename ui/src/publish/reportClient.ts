// The page's side of the report engine: a module worker in the window, or the engine itself
// where there are no workers (the tests).
import type { EngineMessage, EngineReply } from "./reportEngine";

export interface EngineConnection {
  send(message: EngineMessage): void;
  onReply(listener: (reply: EngineReply) => void): void;
  close(): void;
}

export async function inPageEngine(): Promise<EngineConnection> {
  const { ReportEngine } = await import("./reportEngine");
  let listener: (reply: EngineReply) => void = () => {};
  const engine = new ReportEngine((reply) => listener(reply));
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
  if (typeof Worker === "undefined") return inPageEngine();
  const worker = new Worker(new URL("./reportWorker.ts", import.meta.url), { type: "module" });
  return {
    send: (message) => worker.postMessage(message),
    onReply: (listener) => {
      worker.onmessage = (event: MessageEvent<EngineReply>) => listener(event.data);
      worker.onerror = (event) => listener({ type: "failed", id: Number.MAX_SAFE_INTEGER, message: event.message || "The report engine stopped" });
    },
    close: () => worker.terminate(),
  };
}
