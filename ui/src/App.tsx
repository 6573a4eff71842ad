import { useEffect, useState } from "react";
import { checkDate, describeCheck } from "./dateCheck";
import { currentWindowLabel, failureText, invoke, listenMenuCommand, listenTreeChanged, useSubscription } from "./bridge";
import { OptionsDialog } from "./OptionsDialog";
import { clearTreePreferences, loadTreePreferences, loadUserPreferences } from "./settingsStore";
import { useLookAttributes } from "./themes";

// Until the application shell view takes over: the user's preferences once, and the tree's
// whenever this window's tree changes. Tells whether a tree is open.
function usePreferenceLoading(): boolean {
  const [treeOpen, setTreeOpen] = useState(false);
  const loadTree = () =>
    invoke("tree_info").then(
      (info) => {
        setTreeOpen(Boolean(info));
        return info ? loadTreePreferences() : clearTreePreferences();
      },
      () => {
        setTreeOpen(false);
        clearTreePreferences();
      },
    );
  useEffect(() => {
    loadUserPreferences().catch(() => {});
    loadTree().catch(() => {});
  }, []);
  useSubscription(() => listenTreeChanged(() => void loadTree().catch(() => {})));
  return treeOpen;
}

// The first page: shows the back end answering a command, and lets the user check a date.
export function App() {
  useLookAttributes();
  const treeOpen = usePreferenceLoading();
  const [optionsOpen, setOptionsOpen] = useState(false);
  const [status, setStatus] = useState("");
  useSubscription(() => listenMenuCommand((id) => id === "options" && setOptionsOpen(true)));
  const [text, setText] = useState("4 Dec 2020");
  const [answer, setAnswer] = useState<string>("");
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    let current = true;
    checkDate(text).then(
      (check) => {
        if (!current) return;
        setAnswer(describeCheck(check));
        setFailed(check.error !== null);
      },
      (error) => {
        if (!current) return;
        setAnswer(failureText(error));
        setFailed(true);
      },
    );
    return () => {
      current = false;
    };
  }, [text]);

  return (
    <main className="page">
      <h1>Kivora</h1>
      <p className="window">Window {currentWindowLabel()}</p>
      <label htmlFor="date-entry">Date</label>
      <input id="date-entry" value={text} onChange={(event) => setText(event.target.value)} />
      <p id="date-answer" className={failed ? "answer failed" : "answer"} role="status">
        {answer}
      </p>
      <p className="status" role="status" id="status-message">
        {status}
      </p>
      {optionsOpen && (
        <OptionsDialog treeOpen={treeOpen} onClose={() => setOptionsOpen(false)} onSaved={() => setStatus("Options saved")} />
      )}
    </main>
  );
}
