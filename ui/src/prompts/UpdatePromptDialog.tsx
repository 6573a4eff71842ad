// The one-time question whether Kivora should look for a newer version at every start. A build
// without an update feed never asks it.
import { DialogFrame } from "../controls/DialogFrame";
import { feedHost, UPDATE_FEED } from "../prefs/buildSettings";
import { usePrompt } from "./promptAnswer";

function UpdateQuestion({ host }: { host: string }) {
  const prompt = usePrompt("update_prompt_needed", "answer_update_prompt");
  if (prompt.stage !== "shown" && prompt.stage !== "sending") return null;
  const sending = prompt.stage === "sending";
  return (
    <DialogFrame
      title="Check for Updates Automatically?"
      size="narrow"
      onClose={prompt.dismiss}
      footer={
        <div className="dialog-actions">
          <span className="spacer" />
          <button type="button" disabled={sending} onClick={() => prompt.answer({ check: false })}>
            Not Now
          </button>
          <button type="button" className="primary" autoFocus data-autofocus disabled={sending} onClick={() => prompt.answer({ check: true })}>
            Check Automatically
          </button>
        </div>
      }
    >
      <p>
        Should Kivora check for a newer version each time it starts? New versions bring fixes, including for problems that could affect your
        trees.
      </p>
      <p>
        It only contacts <strong>{host}</strong> to see whether a newer version exists, and asks before installing anything. Nothing from
        your trees is sent.
      </p>
      <p className="hint">
        You can change this at any time in Tools → Options… → General → When Kivora Starts. Help → Check for Updates… checks at any time.
      </p>
    </DialogFrame>
  );
}

export function UpdatePromptDialog({ feed = UPDATE_FEED }: { feed?: string }) {
  const host = feedHost(feed);
  return host === null ? null : <UpdateQuestion host={host} />;
}
