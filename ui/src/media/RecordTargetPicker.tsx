// Chooses the record a media item supports: the current person of People, one of their facts or
// one of their partnerships.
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

export function targetChoices(loaded: LoadedPerson | null): TargetChoice[] {
  if (!loaded) return [];
  const person = loaded as PersonRecord;
  return [
    { label: `Person: ${preferredName(person)}`, target: { kind: "person", id: person.id } },
    ...(person.facts ?? [])
      .filter((fact) => typeof fact.id === "number")
      .map((fact) => ({ label: `${factName(fact)} · ${storedDateText(fact) || "undated"}`, target: { kind: "fact", id: fact.id } })),
    ...(person.spouses ?? []).map((spouse) => ({
      label: `Partnership with ${spouse.person.display_name ?? `Person #${spouse.person.id}`}`,
      target: { kind: "relationship", id: spouse.relationship_id },
    })),
  ];
}

export function targetKey(target: LinkTarget | null): string {
  return target ? `${target.kind}:${target.id}` : "";
}

export function RecordTargetPicker({ person, value, onChange, label, disabled }: { person: LoadedPerson | null; value: LinkTarget | null; onChange: (target: LinkTarget | null) => void; label: string; disabled?: boolean }) {
  const choices = targetChoices(person);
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
