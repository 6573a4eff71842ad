// The tree's home person: asked for when the workspace opens, at each revision (a deleted home
// person falls back to another) and after the user sets a new one, which is a tree setting the
// back end does not announce as a change.
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";

export interface HomePerson {
  id: number | null;
  set: (id: number) => void;
  error: string | null;
  clearError: () => void;
}

export function useHomePerson(revision: number): HomePerson {
  const home = useCommandQuery<number | null>("home_person", {}, revision);
  const action = useCommandAction(home.refresh);
  const set = (id: number) => void action.run(() => invoke("ui_setting_set", { name: "home_person", value: String(id) }));
  return { id: typeof home.data === "number" ? home.data : null, set, error: action.error, clearError: action.clearError };
}
