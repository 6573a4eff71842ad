// The People index's filter: which people it holds (an unsaved list of conditions or a saved
// filter, applied or not), kept in the tree setting "index_filter" so that it survives
// reopening; and the filter bar and colour coding menu, which live with the filter dialogs
// above this layer, so whoever holds them hands them in.
import { createContext, useCallback, useEffect, useState, type ComponentType } from "react";
import { failureText, invoke, useCommandQuery } from "../backend/bridge";
import type { FilterCondition, FilterEvaluation, SmartFilter } from "../backend/records";

export interface IndexFilterState {
  conditions: FilterCondition[];
  applied: boolean;
  smartId: number | null;
}

export const EMPTY_FILTER: IndexFilterState = { conditions: [], applied: false, smartId: null };

// The selected saved filter's conditions, else the unsaved ones.
export function conditionsInForce(state: IndexFilterState, saved: readonly SmartFilter[]): FilterCondition[] {
  if (state.smartId === null) return state.conditions;
  return saved.find((filter) => filter.id === state.smartId)?.conditions ?? [];
}

export const unsavedExists = (state: IndexFilterState): boolean => state.smartId === null && state.conditions.length > 0;

// A stored text that is not a filter state reads as no filter rather than failing the index.
export function readIndexFilter(text: string | null): IndexFilterState {
  if (!text) return EMPTY_FILTER;
  try {
    const value = JSON.parse(text) as Partial<IndexFilterState> | null;
    if (!value || typeof value !== "object") return EMPTY_FILTER;
    return {
      conditions: Array.isArray(value.conditions) ? value.conditions : [],
      applied: value.applied === true,
      smartId: typeof value.smartId === "number" ? value.smartId : null,
    };
  } catch {
    return EMPTY_FILTER;
  }
}

export const writeIndexFilter = (state: IndexFilterState): string | null =>
  state.conditions.length === 0 && state.smartId === null ? null : JSON.stringify(state);

export interface IndexFilter {
  state: IndexFilterState;
  setState: (next: IndexFilterState) => void;
  saved: SmartFilter[];
  savedChanged: (list: SmartFilter[]) => void;
  // The ids the index is narrowed to, or undefined when no filter is applied; while a new
  // evaluation runs the earlier ids stay.
  ids: number[] | undefined;
  error: string | null;
  setError: (text: string | null) => void;
}

function useStoredState(treeKey: string, enabled: boolean) {
  const [state, setLocal] = useState<IndexFilterState>(EMPTY_FILTER);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    setLocal(EMPTY_FILTER);
    if (!enabled || !treeKey) return undefined;
    let current = true;
    invoke<string | null>("ui_setting_get", { name: "index_filter" }).then(
      (text) => current && setLocal(readIndexFilter(text)),
      (failure) => current && setError(failureText(failure)),
    );
    return () => {
      current = false;
    };
  }, [treeKey, enabled]);
  const setState = useCallback((next: IndexFilterState) => {
    setLocal(next);
    const value = writeIndexFilter(next);
    invoke("ui_setting_set", value === null ? { name: "index_filter" } : { name: "index_filter", value }).catch((failure) => setError(failureText(failure)));
  }, []);
  return { state, setState, error, setError };
}

export function useIndexFilter(treeKey: string, revision: number, enabled: boolean): IndexFilter {
  const { state, setState, error, setError } = useStoredState(treeKey, enabled);
  const savedQuery = useCommandQuery<SmartFilter[]>("smart_filters", {}, revision, enabled && treeKey !== "");
  const [savedNow, setSavedNow] = useState<SmartFilter[] | null>(null);
  useEffect(() => setSavedNow(null), [savedQuery.data]);
  const saved = savedNow ?? savedQuery.data ?? [];
  const conditions = conditionsInForce(state, saved);
  const active = enabled && state.applied && conditions.length > 0;
  const evaluation = useCommandQuery<FilterEvaluation>("evaluate_person_filter", { conditions }, revision, active);
  const [ids, setIds] = useState<number[] | undefined>(undefined);
  useEffect(() => {
    if (!active) setIds(undefined);
    else if (evaluation.data) setIds(evaluation.data.ids);
  }, [active, evaluation.data]);
  return {
    state,
    setState,
    saved,
    savedChanged: setSavedNow,
    ids,
    error: error ?? savedQuery.error ?? evaluation.error,
    setError,
  };
}

export interface SmartFilterBarProps {
  state: IndexFilterState;
  saved: readonly SmartFilter[];
  // How many people the index shows now.
  shownCount: number;
  revision: number;
  onState: (next: IndexFilterState) => void;
  onSavedChanged: (list: SmartFilter[]) => void;
  onError: (text: string) => void;
  // On while the tree is privatized.
  readOnly: boolean;
}

export interface ColorCodingMenuProps {
  personId: number | null;
  name: string;
  revision: number;
  onChanged: () => void;
  disabled: boolean;
}

export interface FilterViews {
  SmartFilterBar: ComponentType<SmartFilterBarProps>;
  ColorCodingMenu: ComponentType<ColorCodingMenuProps>;
}

export const FilterViewsContext = createContext<FilterViews | null>(null);
