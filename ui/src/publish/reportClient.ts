// The page's side of the report engine, which runs in a module worker of the window.
import type { EngineMessage, EngineReply } from "./reportEngine";
import { partsSender, viewJoiner } from "./treeParts";

export interface EngineConnection {
  send(message: EngineMessage): void;
  onReply(listener: (reply: EngineReply) => void): void;
  close(): void;
}

export async function connectEngine(): Promise<EngineConnection> {
  const worker = new Worker(new URL("./reportWorker.ts", import.meta.url), { type: "module" });
  const send = partsSender((message, transfer) => worker.postMessage(message, transfer ?? []));
  return {
    send: (message) => send(message),
    onReply: (listener) => {
      const join = viewJoiner(listener);
      worker.onmessage = (event: MessageEvent<unknown>) => join(event.data);
      worker.onerror = (event) => listener({ type: "failed", id: Number.MAX_SAFE_INTEGER, message: event.message || "The report engine stopped" });
    },
    close: () => worker.terminate(),
  };
}
