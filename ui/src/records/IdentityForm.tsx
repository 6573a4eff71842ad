// A person's names, sex and privacy in one form, saved together with "Save identity".
import { useEffect, useId, useRef, useState } from "react";
import { failureText, invoke } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import type { PersonRecord } from "./model";
import "./records.css";

const NAME_PARTS = [
  ["given", "Given"],
  ["surname", "Surname"],
  ["prefix", "Prefix"],
  ["suffix", "Suffix"],
  ["nickname", "Nickname"],
] as const;

type NamePart = (typeof NAME_PARTS)[number][0];

export interface EditedName {
  id?: number;
  kind?: string;
  given: string | null;
  surname: string | null;
  prefix: string | null;
  suffix: string | null;
  nickname: string | null;
  preferred: boolean;
}

export interface Identity {
  names: EditedName[];
  sex: string;
  private: boolean;
}

export const SEXES: readonly string[] = ["Unknown", "Male", "Female", "Other"];

const part = (value: string | null | undefined): string | null => (value ? value : null);

// The person's identity as stored, in the form `save_person` takes it back.
export function storedIdentity(person: PersonRecord): Identity {
  const names = (person.names ?? []).map((stored) => {
    const edited: EditedName = {
      given: part(stored.given),
      surname: part(stored.surname),
      prefix: part(stored.prefix),
      suffix: part(stored.suffix),
      nickname: part(stored.nickname),
      preferred: Boolean(stored.preferred),
    };
    if (stored.id !== undefined) edited.id = stored.id;
    if (stored.kind !== undefined) edited.kind = stored.kind;
    return edited;
  });
  return { names, sex: SEXES.includes(person.sex ?? "") ? person.sex! : "Unknown", private: Boolean(person.private) };
}

const same = (a: Identity, b: Identity) => JSON.stringify(a) === JSON.stringify(b);
const named = (identity: Identity) => identity.names.some((name) => name.given || name.surname || name.nickname);

// One name left preferred: the one chosen, else the first.
function withPreferred(names: EditedName[], chosen: number | null): EditedName[] {
  const at = chosen ?? Math.max(0, names.findIndex((name) => name.preferred));
  return names.map((name, index) => ({ ...name, preferred: index === at }));
}

function NameFieldset({ name, index, group, onChange, onPrefer, onRemove, disabled }: { name: EditedName; index: number; group: string; onChange: (part: NamePart, value: string) => void; onPrefer: () => void; onRemove: () => void; disabled: boolean }) {
  const legend = index === 0 ? "Primary name" : `Alternate name ${index}`;
  return (
    <fieldset className="identity-name" disabled={disabled}>
      <legend>{legend}</legend>
      {NAME_PARTS.map(([key, caption]) => (
        <label key={key} className="fact-field">
          <span className="fact-field-caption">{caption}</span>
          <input type="text" aria-label={`${legend} ${caption.toLowerCase()}`} value={name[key] ?? ""} onChange={(event) => onChange(key, event.currentTarget.value)} />
        </label>
      ))}
      <label className="check">
        <input type="radio" name={group} aria-label={`${legend} is the preferred display name`} checked={name.preferred} onChange={onPrefer} />
        Preferred display name
      </label>
      {index > 0 && (
        <button type="button" onClick={onRemove}>
          Remove alternate
        </button>
      )}
    </fieldset>
  );
}

export interface IdentityFormProps {
  person: PersonRecord;
  onSaved: () => void;
  disabled?: boolean;
}

export function IdentityForm({ person, onSaved, disabled = false }: IdentityFormProps) {
  const stored = storedIdentity(person);
  const storedKey = JSON.stringify(stored);
  // What the form compares with: the stored identity, or what was just saved until the reload
  // brings it back as stored.
  const [baseline, setBaseline] = useState(stored);
  const [edited, setEdited] = useState(stored);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const group = useId();
  const shown = useRef({ baseline, edited });
  shown.current = { baseline, edited };

  // A stored identity that changes while nothing is being edited is shown; edits in progress
  // stay (the host gives each person a form of their own).
  useEffect(() => {
    const next = JSON.parse(storedKey) as Identity;
    if (same(shown.current.baseline, shown.current.edited)) setEdited(next);
    setBaseline(next);
  }, [storedKey]);

  const changed = !same(edited, baseline);
  const canSave = changed && named(edited) && !busy && !disabled;
  const setNames = (names: EditedName[]) => setEdited((before) => ({ ...before, names }));
  const editName = (index: number, key: NamePart, value: string) =>
    setNames(edited.names.map((name, at) => (at === index ? { ...name, [key]: value === "" ? null : value } : name)));
  const addAlternate = () =>
    setNames([...edited.names, { kind: "alternate", given: null, surname: null, prefix: null, suffix: null, nickname: null, preferred: edited.names.length === 0 }]);
  const removeName = (index: number) => {
    const rest = edited.names.filter((_, at) => at !== index);
    setNames(rest.some((name) => name.preferred) ? rest : withPreferred(rest, null));
  };

  const save = async () => {
    if (!canSave) return;
    setBusy(true);
    setError(null);
    const input = edited;
    try {
      await invoke("save_person", { id: person.id, input });
      setBaseline(input);
      onSaved();
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      setBusy(false);
    }
  };

  const locked = disabled || busy;
  return (
    <form
      className="identity-form"
      aria-label="Identity"
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      {edited.names.map((name, index) => (
        <NameFieldset
          key={index}
          name={name}
          index={index}
          group={group}
          disabled={locked}
          onChange={(key, value) => editName(index, key, value)}
          onPrefer={() => setNames(withPreferred(edited.names, index))}
          onRemove={() => removeName(index)}
        />
      ))}
      <button type="button" disabled={locked} onClick={addAlternate}>
        Add alternate name
      </button>
      <label className="fact-field">
        <span className="fact-field-caption">Sex</span>
        <select aria-label="Sex" disabled={locked} value={edited.sex} onChange={(event) => setEdited({ ...edited, sex: event.currentTarget.value })}>
          {SEXES.map((sex) => (
            <option key={sex} value={sex}>
              {sex}
            </option>
          ))}
        </select>
      </label>
      <label className="check">
        <input type="checkbox" disabled={locked} checked={edited.private} onChange={(event) => setEdited({ ...edited, private: event.currentTarget.checked })} />
        Private person
      </label>
      <div className="identity-actions">
        <button type="submit" className="primary" disabled={!canSave}>
          Save identity
        </button>
        <button type="button" disabled={!changed || locked} onClick={() => setEdited(baseline)}>
          Discard changes
        </button>
        {changed && <span className="identity-unsaved" role="status">Unsaved changes</span>}
      </div>
      <Notice error={error} onDismiss={() => setError(null)} />
    </form>
  );
}
