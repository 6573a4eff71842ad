// Chooses the record a media item supports: the current person of People, one of their facts or
// one of their partnerships, or a couple's fact chosen elsewhere, which stays offered so that the
// list shows the record that would be sent.
import type { LoadedPerson } from "../backend/records";
import { factName, storedDateText, type LinkTarget, type PersonRecord } from "../records/model";

export interface TargetChoice {
  label: string;
  target: LinkTarget;
}

function preferredName(person: PersonRecord): string {
  const names = person.names ?? [];
  const name = names.find((candidate) => candidate.preferred) ?? names[0];
  return [name?.given, name?.surname].filter((part) => part).join(" ");
}

export function targetChoices(loaded: LoadedPerson | null, chosen: LinkTarget | null = null): TargetChoice[] {
  if (!loaded) return [];
  const person = loaded as PersonRecord;
  const facts = (person.facts ?? []).filter((fact) => typeof fact.id === "number");
  const shared = chosen?.kind === "fact" && !facts.some((fact) => fact.id === chosen.id) ? [{ label: `Selected shared fact #${chosen.id}`, target: chosen }] : [];
  return [
    { label: `Person: ${preferredName(person)}`, target: { kind: "person", id: person.id } },
    ...facts.map((fact) => ({ label: `${factName(fact)} · ${storedDateText(fact) || "undated"}`, target: { kind: "fact", id: fact.id } })),
    ...shared,
    ...(person.spouses ?? []).map((spouse) => ({
      label: `Partnership with ${spouse.person.display_name ?? `Person #${spouse.person.id}`}`,
      target: { kind: "relationship", id: spouse.relationship_id },
    })),
  ];
}

export function targetKey(target: LinkTarget | null): string {
  return target ? `${target.kind}:${target.id}` : "";
}

export interface RecordTargetPickerProps {
  person: LoadedPerson | null;
  // A fact chosen in another workspace, offered when it is not one of the person's own.
  sharedFact?: LinkTarget | null;
  value: LinkTarget | null;
  onChange: (target: LinkTarget | null) => void;
  label: string;
  disabled?: boolean;
}

export function RecordTargetPicker({ person, sharedFact, value, onChange, label, disabled }: RecordTargetPickerProps) {
  const choices = targetChoices(person, sharedFact ?? value);
  if (choices.length === 0) return <p className="hint">Select a person in People to link evidence to a person or fact.</p>;
  return (
    <label className="field">
      <span className="field-label">{label}</span>
      <select
        value={targetKey(value)}
        disabled={disabled}
        onChange={(event) => onChange(choices.find((choice) => targetKey(choice.target) === event.currentTarget.value)?.target ?? null)}
      >
        <option value="">Choose a record…</option>
        {choices.map((choice) => (
          <option key={targetKey(choice.target)} value={targetKey(choice.target)}>
            {choice.label}
          </option>
        ))}
      </select>
    </label>
  );
}
