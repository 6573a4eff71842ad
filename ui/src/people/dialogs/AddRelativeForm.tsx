// The related roles of the Add Person dialog: a new person typed by name, or one picked from the
// tree, joined to the selected person as a parent, spouse or child in one `attach_relative` call.
import { useState } from "react";
import { invoke, sexCode, useCommandAction, useCommandQuery } from "../../backend/bridge";
import type { PersonSummary } from "../../backend/records";
import { DialogFrame } from "../../controls/DialogFrame";
import { Notice } from "../../controls/Notice";
import { personDisplayName, type PersonRecord } from "../../records/model";
import { indexName } from "../indexNames";
import { attachRequest, relativeName, type AttachChoices, type RelativeRole } from "../relatives";
import { useSearch } from "../typedSearch";
import { CodeChoice } from "./CodeChoice";
import { CancelAnd } from "./DialogButtons";
import { SEX_CHOICES } from "./LifeFields";
import { CHILD_NATURES } from "./relationshipCodes";
import "./dialogs.css";

const TITLES: Readonly<Record<RelativeRole, string>> = { father: "Add Father", mother: "Add Mother", parents: "Add Parents", spouse: "Add Spouse", child: "Add Child" };

const SPOUSE_STATUSES: readonly [string, string][] = [
  ["married", "Married"],
  ["partnered", "Partnered"],
  ["divorced", "Divorced"],
  ["annulled", "Annulled"],
  ["ongoing", "Ongoing"],
];

const DEFAULT_SEX: Partial<Record<RelativeRole, string>> = { father: "Male", mother: "Female" };

// How many people the list of existing people holds at once; a search reaches the whole tree.
const PICK_LIMIT = 500;

// One relative to add: the typed name, the sex, or a person picked by id ("" for none).
interface Slot {
  name: string;
  sex: string;
  pick: string;
}

const given = (slot: Slot) => slot.pick !== "" || relativeName(slot.name) !== "";
const choice = (slot: Slot) => ({ id: slot.pick === "" ? null : Number(slot.pick), name: slot.name, sex: sexCode(slot.sex) });

export interface AddRelativeFormProps {
  role: RelativeRole;
  person: PersonRecord | null;
  // The couple shown for the person: a new child's other parent unless another is chosen.
  couple: number | null;
  onClose: () => void;
  onChanged: () => void;
  onCreated: (id: number) => void;
}

interface SlotProps {
  label: string | null;
  slot: Slot;
  // The tree's first PICK_LIMIT people, listed until a search is typed.
  firstPage: PersonSummary[] | null;
  // The selected person, whom the list leaves out.
  exclude: number | undefined;
  first: boolean;
  onChange: (slot: Slot) => void;
  onEnter: () => void;
}

// The existing people a slot lists: the first page of the tree, or what the typed search finds
// in the whole tree, with the person picked kept in the list while a search leaves them out.
function usePickable(firstPage: PersonSummary[] | null, exclude: number | undefined, pick: string) {
  const search = useSearch();
  const [picked, setPicked] = useState<PersonSummary | null>(null);
  const { query } = search;
  const found = useCommandQuery<PersonSummary[]>("list_persons", { query, limit: PICK_LIMIT }, 0, query !== "");
  const listed = (query === "" ? firstPage : found.data) ?? [];
  const people = listed.filter((each) => each.id !== exclude);
  const kept = picked && String(picked.id) === pick && !people.some((each) => each.id === picked.id);
  const rows = kept ? [picked, ...people] : people;
  const remember = (id: string) => setPicked(rows.find((each) => String(each.id) === id) ?? null);
  return { search, rows, remember, full: listed.length >= PICK_LIMIT, error: found.error };
}

// A parent of a pair is named by its label; a single relative has the sex to choose.
function SlotFields({ label, slot, firstPage, exclude, first, onChange, onEnter }: SlotProps) {
  const pickable = usePickable(firstPage, exclude, slot.pick);
  const fields = (
    <>
      <label>
        Name
        <input
          data-autofocus={first || undefined}
          aria-label={label ? `${label} name` : "Relative name"}
          placeholder="Given names /Surname/"
          value={slot.name}
          disabled={slot.pick !== ""}
          onChange={(event) => onChange({ ...slot, name: event.currentTarget.value })}
          onKeyDown={(event) => {
            if (event.key === "Enter") onEnter();
          }}
        />
      </label>
      {!label && <CodeChoice label="Sex" value={slot.sex} codes={SEX_CHOICES} onChange={(sex) => onChange({ ...slot, sex })} />}
      <label>
        Find an existing person
        <input
          type="search"
          aria-label={label ? `Find existing ${label.toLowerCase()}` : "Find existing person"}
          placeholder="Search names"
          value={pickable.search.typed}
          onChange={(event) => pickable.search.type(event.currentTarget.value)}
        />
      </label>
      <label>
        Or an existing person
        <select
          aria-label={label ? `Existing ${label.toLowerCase()}` : "Existing person"}
          value={slot.pick}
          onChange={(event) => {
            pickable.remember(event.currentTarget.value);
            onChange({ ...slot, pick: event.currentTarget.value });
          }}
        >
          <option value="">New person</option>
          {pickable.rows.map((each) => (
            <option key={each.id} value={each.id}>
              {`${each.display_name || `Person #${each.id}`} · ${each.birth || "birth unknown"}`}
            </option>
          ))}
        </select>
      </label>
      {pickable.full && <p className="hint">{`Showing the first ${PICK_LIMIT}; type to narrow.`}</p>}
      <Notice error={pickable.error} />
    </>
  );
  return label ? (
    <fieldset className="add-person-form">
      <legend>{label}</legend>
      {fields}
    </fieldset>
  ) : (
    fields
  );
}

export function AddRelativeForm({ role, person, couple, onClose, onChanged, onCreated }: AddRelativeFormProps) {
  const both = role === "parents";
  const [slots, setSlots] = useState<Slot[]>(() => (both ? ["Male", "Female"] : [DEFAULT_SEX[role] ?? "Unknown"]).map((sex) => ({ name: "", sex, pick: "" })));
  const [coupleId, setCoupleId] = useState(couple === null ? "" : String(couple));
  const [nature, setNature] = useState("birth");
  const [status, setStatus] = useState("married");
  const listed = useCommandQuery<PersonSummary[]>("list_persons", { query: "", limit: PICK_LIMIT }, 0, person !== null);
  const action = useCommandAction();
  const ready = person !== null && slots.some(given) && !action.busy;

  const save = () => {
    if (!person || !ready) return;
    const [first, second] = slots.map(choice);
    const choices: AttachChoices = { first, second, coupleId: coupleId === "" ? null : Number(coupleId), nature, status };
    void action.run(async () => {
      const id = await invoke<number>("attach_relative", { request: attachRequest(person, role, choices) });
      onChanged();
      onCreated(id);
    });
  };
  const title = person ? `${TITLES[role]} to ${personDisplayName(person)}` : TITLES[role];
  const spouses = (person?.spouses ?? []).map((spouse): [string, string] => [String(spouse.relationship_id), indexName(spouse.person.display_name ?? "", "given")]);
  return (
    <DialogFrame title={title} onClose={onClose} footer={<CancelAnd label="OK" disabled={!ready} onCancel={onClose} onAction={save} />}>
      <div className="add-person-form">
        {slots.map((slot, index) => (
          <SlotFields
            key={index}
            label={both ? (index === 0 ? "Father" : "Mother") : null}
            slot={slot}
            firstPage={listed.data}
            exclude={person?.id}
            first={index === 0}
            onChange={(changed) => setSlots((before) => before.map((each, at) => (at === index ? changed : each)))}
            onEnter={save}
          />
        ))}
        {role === "child" && <CodeChoice label="Other parent" value={coupleId} codes={[...spouses, ["", "No other parent recorded"]]} onChange={setCoupleId} />}
        {role !== "spouse" && <CodeChoice label="Parent-child relationship type" value={nature} codes={CHILD_NATURES} onChange={setNature} />}
        {role === "spouse" && <CodeChoice label="Partnership status" value={status} codes={SPOUSE_STATUSES} onChange={setStatus} />}
      </div>
      <Notice error={person ? (listed.error ?? action.error) : "Select a person first."} onDismiss={action.clearError} />
    </DialogFrame>
  );
}
