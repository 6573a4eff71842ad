// The dialog that adds a fact of a chosen type to a person or to the person's couple.
import { useState } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { classes } from "../controls/look";
import { isIndividualClass } from "./factTypeEditor";
import { useFocusOnOpen } from "./focusOnOpen";
import type { PersonRecord } from "./model";
import "./records.css";

interface FactType {
  tag: string;
  name: string;
  class?: string | null;
}

export const NO_SPOUSE = "A shared fact belongs to a couple. Add a spouse first, then add this fact.";

const isShared = (type: FactType) => !isIndividualClass(type.class);

export interface AddFactDialogProps {
  person: PersonRecord;
  // The couple a shared fact goes to.
  coupleId: number | null;
  only?: "shared" | "individual";
  onClose: () => void;
  onAdded: (factId: number) => void;
}

export function AddFactDialog({ person, coupleId, only, onClose, onAdded }: AddFactDialogProps) {
  const types = useCommandQuery<FactType[]>("list_fact_types");
  const [search, setSearch] = useState("");
  const [chosen, setChosen] = useState<FactType | null>(null);
  const action = useCommandAction();
  const searchField = useFocusOnOpen<HTMLInputElement>();
  const needle = search.trim().toLowerCase();
  const shown = (types.data ?? []).filter(
    (type) =>
      type.tag !== "NAME" &&
      type.tag !== "SEX" &&
      (only === undefined || (only === "shared") === isShared(type)) &&
      type.name.toLowerCase().includes(needle),
  );
  const blocked = chosen !== null && isShared(chosen) && coupleId === null;

  const add = async (type: FactType) => {
    const shared = isShared(type);
    if (shared && coupleId === null) return;
    const owner = shared ? { kind: "relationship", id: coupleId } : { kind: "person", id: person.id };
    const preferred = shared || !(person.facts ?? []).some((fact) => fact.tag === type.tag);
    const input = { owner, tag: type.tag, date_text: null, place: null, description: null, status: null, preferred, private: false };
    const id = await action.run(() => invoke<number>("add_fact", { input }));
    if (typeof id === "number") onAdded(id);
  };

  return (
    <DialogFrame
      title="Add Fact"
      onClose={onClose}
      footer={
        <>
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="primary" disabled={!chosen || blocked || action.busy} onClick={() => chosen && void add(chosen)}>
            OK
          </button>
        </>
      }
    >
      <input
        type="search"
        placeholder="Search"
        aria-label="Find fact type"
        ref={searchField}
        value={search}
        onChange={(event) => setSearch(event.currentTarget.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && shown.length > 0) {
            event.preventDefault();
            const type = chosen && shown.includes(chosen) ? chosen : shown[0];
            setChosen(type);
            void add(type);
          }
        }}
      />
      <Notice error={types.error ?? action.error} onDismiss={action.clearError} />
      <table className="fact-type-table">
        <thead>
          <tr>
            <th>Fact</th>
            <th>Type</th>
          </tr>
        </thead>
        <tbody>
          {shown.map((type) => (
            <tr
              key={type.tag}
              className={classes(chosen?.tag === type.tag && "selected")}
              aria-selected={chosen?.tag === type.tag}
              onClick={() => setChosen(type)}
              onDoubleClick={() => void add(type)}
            >
              <td>{type.name}</td>
              <td>{isShared(type) ? "Shared" : "Individual"}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {blocked && <p className="hint">{NO_SPOUSE}</p>}
    </DialogFrame>
  );
}
