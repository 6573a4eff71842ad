// How a loaded person is named and dated in the window's frame.
import type { LoadedPerson } from "../backend/records";

// The preferred name, or the first when none is preferred, as "given surname".
export function selectedPersonName(person: LoadedPerson): string {
  const names = person.names ?? [];
  const name = names.find((candidate) => candidate.preferred) ?? names[0];
  return [name?.given, name?.surname].filter((part) => part !== undefined && part !== null && part !== "").join(" ");
}

export function birthText(person: LoadedPerson): string | undefined {
  const display = person.facts?.find((fact) => fact.tag === "BIRT")?.date?.display;
  return display ? display : undefined;
}
