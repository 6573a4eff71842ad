// The first-run question whether to share anonymous usage statistics and crash reports.
import { useEffect, useRef } from "react";
import { DialogFrame } from "../controls/DialogFrame";
import { usePrompt } from "./promptAnswer";

export function UsagePromptDialog({ onSettled }: { onSettled: () => void }) {
  const prompt = usePrompt("usage_prompt_needed", "answer_usage_prompt");
  const settled = useRef(onSettled);
  settled.current = onSettled;
  const done = prompt.stage === "done";
  useEffect(() => {
    if (done) settled.current();
  }, [done]);
  if (prompt.stage !== "shown" && prompt.stage !== "sending") return null;
  const sending = prompt.stage === "sending";
  return (
    <DialogFrame
      title="Help Improve Kivora"
      size="narrow"
      onClose={prompt.dismiss}
      footer={
        <div className="dialog-actions">
          <span className="spacer" />
          <button type="button" disabled={sending} onClick={() => prompt.answer({ share: false })}>
            No Thanks
          </button>
          <button type="button" className="primary" autoFocus data-autofocus disabled={sending} onClick={() => prompt.answer({ share: true })}>
            Share
          </button>
        </div>
      }
    >
      <p>
        Would you like to send anonymous usage statistics and crash reports? They show which features are used, how large imported trees
        are, and what went wrong when something fails, which helps decide what to fix and build next.
      </p>
      <p>
        <strong>Nothing from your trees is ever sent</strong>: no names, dates, places, notes or file names.
      </p>
      <p className="hint">You can change this at any time in Tools → Options… → General → Privacy.</p>
    </DialogFrame>
  );
}
