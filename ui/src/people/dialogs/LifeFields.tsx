// The fields a new person starts with beside the name: the sex, the birth and death, and a
// note, and the `create_person` arguments they give.
import { sexCode } from "../../backend/bridge";
import { DateField } from "../../records/DateField";
import { SEXES } from "../../records/IdentityForm";
import { PlaceField } from "../../records/PlaceField";
import { CodeChoice } from "./CodeChoice";

export interface LifeForm {
  sex: string;
  birthDate: string;
  birthPlace: string;
  deathDate: string;
  deathPlace: string;
  note: string;
}

// The sexes as a list offers them, each stored as its name.
export const SEX_CHOICES: readonly [string, string][] = SEXES.map((sex) => [sex, sex]);

export const EMPTY_LIFE: LifeForm = { sex: "Unknown", birthDate: "", birthPlace: "", deathDate: "", deathPlace: "", note: "" };

const trimmedOrNull = (text: string) => (text.trim() === "" ? null : text.trim());

// `create_person`'s arguments for the names as given: the other values trimmed, or null when
// blank.
export function createPersonArgs(given: string, surname: string, form: LifeForm) {
  return {
    given,
    surname,
    sex: sexCode(form.sex),
    birthDate: trimmedOrNull(form.birthDate),
    birthPlace: trimmedOrNull(form.birthPlace),
    deathDate: trimmedOrNull(form.deathDate),
    deathPlace: trimmedOrNull(form.deathPlace),
    note: trimmedOrNull(form.note),
  };
}

export function LifeFields({ form, noteLabel, onChange }: { form: LifeForm; noteLabel: string; onChange: (form: LifeForm) => void }) {
  const set = (key: keyof LifeForm) => (value: string) => onChange({ ...form, [key]: value });
  return (
    <>
      <CodeChoice label="Sex" value={form.sex} codes={SEX_CHOICES} onChange={set("sex")} />
      <label>
        Birth date
        <DateField label="Birth date" value={form.birthDate} onChange={set("birthDate")} />
      </label>
      <label>
        Birth place
        <PlaceField label="Birth place" value={form.birthPlace} onChange={set("birthPlace")} />
      </label>
      <label>
        Death date
        <DateField label="Death date" value={form.deathDate} onChange={set("deathDate")} />
      </label>
      <label>
        Death place
        <PlaceField label="Death place" value={form.deathPlace} onChange={set("deathPlace")} />
      </label>
      <label>
        {noteLabel}
        <textarea value={form.note} onChange={(event) => set("note")(event.currentTarget.value)} />
      </label>
    </>
  );
}
