// The smart filter bar above the People index: the filter editor, the Apply switch, saving the
// unsaved filter, and the menu of saved filters with their dialogs.
import { useState } from "react";
import { failureText, invoke } from "../backend/bridge";
import type { FilterCondition, FilterEvaluation, SmartFilter } from "../backend/records";
import { PopupMenu, type MenuEntry } from "../controls/PopupMenu";
import { conditionsInForce, EMPTY_FILTER, unsavedExists, type SmartFilterBarProps } from "../records/indexFilter";
import { editedConditions, namedFilter, type SaveRequest } from "./filterLists";
import { FilterEditor } from "./FilterEditor";
import { ManageFiltersDialog } from "./ManageFiltersDialog";
import { SaveFilterDialog } from "./SaveFilterDialog";
import "./filters.css";

const UNSAVED_QUESTION = "You have unsaved filter. If you choose to continue, it will be deleted immediately. You can't undo this action.";

type Open = { kind: "editor"; conditions: FilterCondition[]; mode: "apply" | "edit" | "new" } | { kind: "save"; conditions: FilterCondition[]; count: number } | { kind: "manage" };

export function SmartFilterBar({ state, saved, shownCount, revision, onState, onSavedChanged, onError, readOnly }: SmartFilterBarProps) {
  const [open, setOpen] = useState<Open | null>(null);
  const selected = state.smartId === null ? undefined : saved.find((filter) => filter.id === state.smartId);
  const inForce = conditionsInForce(state, saved);
  const unsaved = unsavedExists(state);

  // Saving sends the whole list; the failure goes to the error line and changes nothing.
  const send = async (list: SmartFilter[], label: string): Promise<SmartFilter[]> => {
    const result = await invoke<SmartFilter[]>("set_smart_filters", { filters: list, label });
    onSavedChanged(result);
    return result;
  };
  const save = (list: SmartFilter[], label: string): Promise<SmartFilter[] | null> =>
    send(list, label).catch((failure) => {
      onError(failureText(failure));
      return null;
    });
  const leaveUnsaved = (then: () => void) => {
    if (unsaved && !globalThis.confirm(UNSAVED_QUESTION)) return;
    then();
  };
  const choose = (filter: SmartFilter) => leaveUnsaved(() => onState({ conditions: [], applied: true, smartId: filter.id }));

  const editorDone = async (conditions: FilterCondition[]) => {
    if (open?.kind !== "editor") return;
    if (open.mode === "apply") {
      setOpen(null);
      onState({ conditions, applied: conditions.length > 0, smartId: null });
    } else if (open.mode === "edit" && selected) {
      setOpen(null);
      if (await save(editedConditions(saved, selected.id, conditions), "Edit 1 Filter(s)")) onState({ ...state, applied: true });
    } else {
      const evaluation = await invoke<FilterEvaluation>("evaluate_person_filter", { conditions }).catch((failure) => {
        onError(failureText(failure));
        return null;
      });
      setOpen(evaluation ? { kind: "save", conditions, count: evaluation.ids.length } : null);
    }
  };
  const saveDone = async (request: SaveRequest, name: string) => {
    const result = await save(request.list, request.label);
    const chosen = result && namedFilter(result, name);
    if (chosen) onState({ conditions: [], applied: true, smartId: chosen.id });
    return Boolean(result);
  };
  const manageSend = async (list: SmartFilter[], label: string) => {
    const result = await send(list, label);
    if (state.smartId !== null && !result.some((filter) => filter.id === state.smartId)) onState(EMPTY_FILTER);
    return result;
  };

  const entries: MenuEntry[] = [
    { label: "New Filter…", action: () => leaveUnsaved(() => setOpen({ kind: "editor", conditions: [], mode: "new" })) },
    ...(selected ? [{ label: "Edit Filter…", action: () => setOpen({ kind: "editor", conditions: selected.conditions, mode: "edit" }) }] : []),
    ...(saved.length > 0 ? [{ label: "Manage Filters...", action: () => setOpen({ kind: "manage" }) }] : []),
    "separator",
    { label: "No Filter", checked: inForce.length === 0, action: () => leaveUnsaved(() => onState(EMPTY_FILTER)) },
    ...saved.map((filter) => ({ label: filter.name, checked: filter.id === state.smartId, action: () => choose(filter) })),
  ];
  const editing = open?.kind === "editor" && open.mode === "edit" ? selected?.id : undefined;
  return (
    <div className="smart-filter-bar">
      <div className="smart-filter-row">
        <button
          type="button"
          title="Limit the index to the people you choose"
          onClick={() => setOpen(selected ? { kind: "editor", conditions: selected.conditions, mode: "edit" } : { kind: "editor", conditions: state.conditions, mode: "apply" })}
        >
          {selected ? "Edit Filter…" : "Filter…"}
        </button>
        <label>
          <input type="checkbox" checked={state.applied && inForce.length > 0} disabled={inForce.length === 0} onChange={(event) => onState({ ...state, applied: event.currentTarget.checked })} /> Apply
        </label>
        <button type="button" disabled={readOnly || !unsaved || !state.applied} onClick={() => setOpen({ kind: "save", conditions: state.conditions, count: shownCount })}>
          Save As Smart Filter...
        </button>
      </div>
      <div className="smart-filter-row">
        <span>Smart Filters:</span>
        <PopupMenu content={selected?.name ?? "Select Filter"} ariaLabel="Smart Filters" disabled={readOnly} entries={entries} />
      </div>
      {open?.kind === "editor" && (
        <FilterEditor
          conditions={open.conditions}
          saving={open.mode === "new"}
          retrievable={saved.filter((filter) => filter.id !== editing)}
          revision={revision}
          onClose={() => setOpen(null)}
          onDone={(conditions) => void editorDone(conditions)}
        />
      )}
      {open?.kind === "save" && <SaveFilterDialog saved={saved} conditions={open.conditions} count={open.count} onClose={() => setOpen(null)} onSave={saveDone} />}
      {open?.kind === "manage" && <ManageFiltersDialog saved={saved} onClose={() => setOpen(null)} send={manageSend} />}
    </div>
  );
}

