import { useEffect, useState } from "react";
import { checkDate, describeCheck } from "./dateCheck";
import { currentWindowLabel, failureText, invoke, listenTreeChanged } from "./bridge";
import { clearTreePreferences, loadTreePreferences, loadUserPreferences } from "./settingsStore";
import { useLookAttributes } from "./themes";

// Until the application shell view takes over: the user's preferences once, and the tree's
// whenever this window's tree changes.
function usePreferenceLoading(): void {
  useEffect(() => {
    let cancelled = false;
    let unlisten: (() => void) | undefined;
    const loadTree = () =>
      invoke("tree_info").then(
        (info) => (info ? loadTreePreferences() : clearTreePreferences()),
        () => clearTreePreferences(),
      );
    loadUserPreferences().catch(() => {});
    void loadTree();
    listenTreeChanged(() => void loadTree()).then((end) => {
      if (cancelled) end();
      else unlisten = end;
    });
    return () => {
      cancelled = true;
      unlisten?.();
    };
  }, []);
}

// The first page: shows the back end answering a command, and lets the user check a date.
export function App() {
  useLookAttributes();
  usePreferenceLoading();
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
    </main>
  );
}
