// The page's side of the book engine, which runs in the report worker.
import type { BookMessage, BookReply } from "./bookEngine";
import { packed } from "../workerData";

export interface BookConnection {
  send(message: BookMessage, transfer?: Transferable[]): void;
  onReply(listener: (reply: BookReply) => void): void;
  close(): void;
}

export function connectBookEngine(): BookConnection {
  const worker = new Worker(new URL("../reportWorker.ts", import.meta.url), { type: "module" });
  return {
    send: (message, transfer) => worker.postMessage(packed(message), transfer ?? []),
    onReply: (listener) => {
      worker.onmessage = (event: MessageEvent<BookReply>) => listener(event.data);
      worker.onerror = (event) => listener({ type: "bookFailed", id: Number.MAX_SAFE_INTEGER, message: event.message || "The book engine stopped" });
    },
    close: () => worker.terminate(),
  };
}
