// The page's side of the book engine, which runs in the report worker.
import { partsSender, viewJoiner } from "../treeParts";
import type { BookMessage, BookReply } from "./bookEngine";

export interface BookConnection {
  send(message: BookMessage, transfer?: Transferable[]): void;
  onReply(listener: (reply: BookReply) => void): void;
  close(): void;
}

export function connectBookEngine(): BookConnection {
  const worker = new Worker(new URL("../reportWorker.ts", import.meta.url), { type: "module" });
  const send = partsSender((message, parts) => worker.postMessage(message, parts ?? []));
  return {
    send: (message, transfer) => send(message, transfer),
    onReply: (listener) => {
      const join = viewJoiner(listener);
      worker.onmessage = (event: MessageEvent<unknown>) => join(event.data);
      worker.onerror = (event) => listener({ type: "bookFailed", id: Number.MAX_SAFE_INTEGER, message: event.message || "The book engine stopped" });
    },
    close: () => worker.terminate(),
  };
}
