// Loading the tree's data into a view's engine, again on each new attempt (the engine connected,
// Retry): the data read, then sent to the engine, whose answer to the newest load gives the view
// what it shows of the data, or why the data could not be read.
import { useCallback, useEffect, useRef, useState } from "react";
import { failureText } from "../backend/bridge";
import type { LoadAnswer, ReportData, TreeLoad } from "./reportData";

export interface TreeLoadState {
  data: ReportData | null;
  loadFailure: string | null;
  // Hands the engine's answer to a load on; answers to older loads are dropped.
  answered: (id: number, answer: LoadAnswer) => void;
}

// The person a new report or chart starts from: the selected one if the options allow them,
// else the first allowed.
export function firstPrimary(data: ReportData, selected: number | null, includePrivate: boolean): number | null {
  const allowed = data.people.filter((person) => includePrivate || !person.private);
  if (selected !== null && allowed.some((person) => person.id === selected)) return selected;
  return allowed[0]?.id ?? null;
}

// `attempt` 0 loads nothing. `send` gives the data to the engine and the id of that request, or
// null when the view has no engine any more; `onView` hears the newest load's view.
export function useTreeLoad(
  attempt: number,
  load: () => Promise<TreeLoad>,
  send: (tree: TreeLoad) => number | null,
  onView: (view: ReportData) => void,
): TreeLoadState {
  const [data, setData] = useState<ReportData | null>(null);
  const [loadFailure, setLoadFailure] = useState<string | null>(null);
  // What the newest load does with the engine's answer.
  const newest = useRef<{ id: number; answer: (answer: LoadAnswer) => void } | null>(null);
  const calls = useRef({ send, onView });
  calls.current = { send, onView };

  useEffect(() => {
    if (attempt === 0) return;
    let current = true;
    setData(null);
    setLoadFailure(null);
    load().then(
      (loaded) => {
        if (!current) return;
        const id = calls.current.send(loaded);
        if (id === null) return;
        newest.current = {
          id,
          answer: ({ view, failure }) => {
            if (!current) return;
            if (view === null) return setLoadFailure(failure);
            setData(view);
            calls.current.onView(view);
          },
        };
      },
      (failed: unknown) => current && setLoadFailure(failureText(failed)),
    );
    return () => {
      current = false;
    };
  }, [attempt, load]);

  const answered = useCallback((id: number, answer: LoadAnswer) => {
    if (newest.current?.id === id) newest.current.answer(answer);
  }, []);
  return { data, loadFailure, answered };
}
