// Chooses which facts the person pane shows, for the person and for their couple, and in which
// order; "New Custom Fact..." makes a fact type and adds it at once.
import { useContext, useState } from "react";
import { useCommandAction, useCommandQuery } from "../../backend/bridge";
import { DialogFrame } from "../../controls/DialogFrame";
import { Notice } from "../../controls/Notice";
import { FactTypeEditorContext, isIndividualClass, type FactTypeRow, type SavedFactType } from "../../records/factTypeEditor";
import { isFixedFact, saveInfoPane, useInfoPane, type InfoPane, type InfoPaneList } from "../infoPane";
import { moveEntry, shownEntries, unchosenTypes } from "./customizeView";
import { CancelAnd } from "./DialogButtons";
import "./dialogs.css";

export interface CustomizeViewDialogProps {
  revision: number;
  onClose: () => void;
}

const LISTS: readonly [InfoPaneList, string][] = [
  ["individual", "Individual"],
  ["shared", "Shared"],
];

interface Picked {
  list: InfoPaneList;
  chosen: boolean;
  tag: string;
}

function Listbox({ label, entries, picked, onPick, onMove }: { label: string; entries: [string, string][]; picked: string | null; onPick: (tag: string) => void; onMove: (tag: string) => void }) {
  return (
    <label className="customize-view-list">
      {label}
      <select size={8} value={picked ?? ""} onChange={(event) => onPick(event.currentTarget.value)}>
        {entries.map(([tag, name]) => (
          <option key={tag} value={tag} onDoubleClick={() => onMove(tag)}>
            {name}
          </option>
        ))}
      </select>
    </label>
  );
}

export function CustomizeViewDialog({ revision, onClose }: CustomizeViewDialogProps) {
  const stored = useInfoPane();
  const types = useCommandQuery<FactTypeRow[]>("list_fact_types", {}, revision);
  const [edited, setEdited] = useState<InfoPane | null>(null);
  const [picked, setPicked] = useState<Picked | null>(null);
  const [newTypes, setNewTypes] = useState<SavedFactType[]>([]);
  const [creating, setCreating] = useState(false);
  const FactTypeEditor = useContext(FactTypeEditorContext);
  const action = useCommandAction(onClose);
  const pane = edited ?? stored.pane;
  const known = [...(types.data ?? []), ...newTypes.filter((saved) => !types.data?.some((type) => type.tag === saved.tag))];

  const change = (list: InfoPaneList, entries: string[]) => pane && setEdited({ ...pane, [list]: entries });
  const add = (list: InfoPaneList, tag: string) => {
    if (!pane || pane[list].includes(tag)) return;
    change(list, [...pane[list], tag]);
    setPicked({ list, chosen: true, tag });
  };
  const remove = (list: InfoPaneList, tag: string) => {
    if (!pane || isFixedFact(tag)) return;
    change(list, pane[list].filter((entry) => entry !== tag));
    setPicked({ list, chosen: false, tag });
  };
  const pickedIn = (list: InfoPaneList, chosen: boolean) => (picked?.list === list && picked.chosen === chosen ? picked.tag : null);
  const saved = (type: SavedFactType) => {
    setCreating(false);
    setNewTypes((before) => [...before, type]);
    add(isIndividualClass(type.class) ? "individual" : "shared", type.tag);
  };

  return (
    <DialogFrame
      title="Customize View"
      onClose={onClose}
      size="wide"
      footer={<CancelAnd label="OK" disabled={!pane || action.busy} onCancel={onClose} onAction={() => pane && void action.run(() => saveInfoPane(pane))} />}
    >
      {LISTS.map(([list, title]) => {
        const chosenTag = pickedIn(list, true);
        const entries = pane ? shownEntries(pane[list], list, known) : [];
        return (
          <fieldset key={list} className="customize-view-pair">
            <legend>{title}</legend>
            <Listbox label={`${title} facts:`} entries={pane ? unchosenTypes(pane, list, known) : []} picked={pickedIn(list, false)} onPick={(tag) => setPicked({ list, chosen: false, tag })} onMove={(tag) => add(list, tag)} />
            <div className="customize-view-buttons">
              <button type="button" aria-label={`Add to the ${list} facts`} disabled={pickedIn(list, false) === null} onClick={() => add(list, pickedIn(list, false)!)}>
                ›
              </button>
              <button type="button" aria-label={`Remove from the ${list} facts`} disabled={chosenTag === null || isFixedFact(chosenTag)} onClick={() => remove(list, chosenTag!)}>
                ‹
              </button>
            </div>
            <Listbox label={`Selected ${list} facts:`} entries={entries} picked={chosenTag} onPick={(tag) => setPicked({ list, chosen: true, tag })} onMove={(tag) => remove(list, tag)} />
            <div className="customize-view-buttons">
              {(["up", "down"] as const).map((direction) => (
                <button key={direction} type="button" aria-label={`Move ${direction}`} disabled={chosenTag === null} onClick={() => pane && change(list, moveEntry(pane[list], entries.map(([tag]) => tag), chosenTag!, direction))}>
                  {direction === "up" ? "▲" : "▼"}
                </button>
              ))}
            </div>
          </fieldset>
        );
      })}
      <p>
        <button type="button" disabled={!FactTypeEditor || !pane} onClick={() => setCreating(true)}>
          New Custom Fact...
        </button>
      </p>
      <Notice error={action.error ?? stored.error ?? types.error} onDismiss={action.clearError} />
      {creating && FactTypeEditor && <FactTypeEditor factType={null} onClose={() => setCreating(false)} onSaved={saved} />}
    </DialogFrame>
  );
}
