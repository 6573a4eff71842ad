// The first person of an empty tree, entered inline where the person would show: given name and
// surname as typed, the sex, the birth and death, and notes. Cancelled, it leaves a button that
// brings it back.
import { useState } from "react";
import { invoke, useCommandAction } from "../../backend/bridge";
import { Notice } from "../../controls/Notice";
import { createPersonArgs, EMPTY_LIFE, LifeFields } from "./LifeFields";
import "./dialogs.css";

export interface NewPersonFormProps {
  onCancel: () => void;
  onChanged: () => void;
  onCreated: (id: number) => void;
}

export function NewPersonForm({ onCancel, onChanged, onCreated }: NewPersonFormProps) {
  const [given, setGiven] = useState("");
  const [surname, setSurname] = useState("");
  const [life, setLife] = useState(EMPTY_LIFE);
  const [unnamed, setUnnamed] = useState(false);
  const action = useCommandAction();
  const create = () => {
    if (given.trim() === "" && surname.trim() === "") {
      setUnnamed(true);
      return;
    }
    setUnnamed(false);
    void action.run(async () => {
      const id = await invoke<number>("create_person", createPersonArgs(given, surname, life));
      onChanged();
      onCreated(id);
    });
  };
  return (
    <form
      className="add-person-form new-person-form"
      aria-label="New person"
      onSubmit={(event) => {
        event.preventDefault();
        create();
      }}
      onKeyDown={(event) => {
        if (event.key === "Escape") onCancel();
      }}
    >
      <label>
        Given name
        <input autoFocus value={given} onChange={(event) => setGiven(event.currentTarget.value)} />
      </label>
      <label>
        Surname
        <input value={surname} onChange={(event) => setSurname(event.currentTarget.value)} />
      </label>
      <LifeFields form={life} noteLabel="Notes" onChange={setLife} />
      <Notice error={unnamed ? "Enter at least a given name or a surname." : action.error} onDismiss={unnamed ? () => setUnnamed(false) : action.clearError} />
      <div className="new-person-buttons">
        <button type="button" onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" disabled={action.busy}>
          {action.busy ? "Saving…" : "Create person"}
        </button>
      </div>
    </form>
  );
}

// An empty tree's start: the form, or after it was cancelled the button that shows it again.
export function FirstPerson(props: Omit<NewPersonFormProps, "onCancel">) {
  const [cancelled, setCancelled] = useState(false);
  if (!cancelled) return <NewPersonForm {...props} onCancel={() => setCancelled(true)} />;
  return (
    <button type="button" onClick={() => setCancelled(false)}>
      Add first person…
    </button>
  );
}
