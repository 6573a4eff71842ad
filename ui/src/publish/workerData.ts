// The tree's data crosses to the report worker as JSON text. A structured clone of a
// 100,000-person snapshot held the window for over a second and the worker as long again; its
// text costs the window a third of that, and the worker reads it in half the time.
import type { ReportData } from "./reportData";

type Loading = { type: "load" | "chartLoad" | "bookLoad"; data: ReportData };
type Packed = { type: Loading["type"]; json: string };

const isLoading = (message: { type: string }): message is Loading => "data" in message && /^(load|chartLoad|bookLoad)$/.test(message.type);

// The message as it is posted to the worker.
export function packed<M extends { type: string }>(message: M): M | Packed {
  return isLoading(message) ? { type: message.type, json: JSON.stringify(message.data) } : message;
}

// The message as the worker's engines take it.
export function unpacked<M extends { type: string }>(message: M | Packed): M {
  return "json" in message ? ({ type: message.type, data: JSON.parse(message.json) as ReportData } as unknown as M) : message;
}
