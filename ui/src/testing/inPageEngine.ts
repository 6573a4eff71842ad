// The report engine in the test's own thread, where there are no workers: the same messages,
// handled one after another.
import type { EngineConnection } from "../publish/reportClient";
import { ReportEngine, type EngineReply } from "../publish/reportEngine";

export async function connectEngine(): Promise<EngineConnection> {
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
