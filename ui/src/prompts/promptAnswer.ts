// The first-run questions: asked only when the back end says so, answered at most once.
import { useEffect, useRef, useState } from "react";
import { backendAvailable, invoke } from "../backend/bridge";

export type PromptStage = "asking" | "shown" | "sending" | "done";

export interface Prompt {
  stage: PromptStage;
  answer: (args: Record<string, unknown>) => void;
  dismiss: () => void;
}

// Asks `needed` once; shows the question on a true reply. An answer is sent with `answer` and
// its failure ignored; dismissing sends nothing, so the question comes back at a later start.
export function usePrompt(needed: string, answerCommand: string, enabled = true): Prompt {
  const [stage, setStage] = useState<PromptStage>(enabled && backendAvailable ? "asking" : "done");
  // The back end says yes to the first asker only, so the question is asked exactly once.
  const asked = useRef(false);
  useEffect(() => {
    if (stage !== "asking" || asked.current) return;
    asked.current = true;
    invoke<unknown>(needed).then(
      (reply) => setStage(reply === true ? "shown" : "done"),
      () => setStage("done"),
    );
    // Asked once, when the question is first mounted.
  }, []);
  return {
    stage,
    answer: (args) => {
      setStage("sending");
      invoke(answerCommand, args)
        .catch(() => {})
        .finally(() => setStage("done"));
    },
    dismiss: () => setStage("done"),
  };
}
