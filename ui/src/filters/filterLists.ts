// The lists of saved filters as the dialogs change them, with the undo label each change
// carries, and the small readings the filter editor makes of people and numbers.
import type { FilterColor, FilterCondition, SmartFilter } from "../backend/records";
import type { ListedPeople } from "./everyone";

const folded = (text: string) => text.toLocaleLowerCase();

export const sameName = (a: string, b: string): boolean => folded(a) === folded(b);

export const namedFilter = (list: readonly SmartFilter[], name: string): SmartFilter | undefined => list.find((filter) => sameName(filter.name, name));

export interface SaveRequest {
  list: SmartFilter[];
  label: string;
}

// Saving under a name that is taken (in any capitals) replaces that filter's colour and
// conditions; a new name adds a filter the store numbers.
export function saveRequest(saved: readonly SmartFilter[], name: string, color: FilterColor | null, conditions: FilterCondition[]): SaveRequest {
  const taken = namedFilter(saved, name);
  if (taken) return { list: saved.map((filter) => (filter === taken ? { ...filter, color, conditions } : filter)), label: "Edit 1 Filter(s)" };
  return { list: [...saved, { id: 0, name, color, conditions }], label: `Create Filter of Name ${name}` };
}

// A saved filter's conditions replaced, as the editor's Apply on it sends them.
export const editedConditions = (saved: readonly SmartFilter[], id: number, conditions: FilterCondition[]): SmartFilter[] =>
  saved.map((filter) => (filter.id === id ? { ...filter, conditions } : filter));

// " copy", then " copy 2", " copy 3"…: the first that no filter of the list has in any capitals.
export function duplicateName(name: string, list: readonly SmartFilter[]): string {
  const free = (candidate: string) => !namedFilter(list, candidate);
  if (free(`${name} copy`)) return `${name} copy`;
  for (let number = 2; ; number += 1) if (free(`${name} copy ${number}`)) return `${name} copy ${number}`;
}

// A new duplicate's temporary id: below zero and below every temporary id given so far.
export const nextTemporaryId = (list: readonly SmartFilter[]): number => Math.min(0, ...list.map((filter) => filter.id)) - 1;

// The undo label of the manage dialog's changes, from what was deleted, created and changed.
export function manageLabel(saved: readonly SmartFilter[], edited: readonly SmartFilter[]): string {
  const deleted = saved.filter((filter) => !edited.some((kept) => kept.id === filter.id));
  const created = edited.filter((filter) => filter.id <= 0 || !saved.some((old) => old.id === filter.id));
  const changed = edited.flatMap((filter) => {
    const old = saved.find((candidate) => candidate.id === filter.id);
    return filter.id > 0 && old && (old.name !== filter.name || old.color !== filter.color) ? [{ old, filter }] : [];
  });
  const total = deleted.length + created.length + changed.length;
  if (deleted.length === 1 && total === 1) return `Delete Filter of Name ${deleted[0].name}`;
  if (created.length === 1 && total === 1) return `Create Filter of Name ${created[0].name}`;
  if (changed.length === 1 && total === 1 && changed[0].old.name !== changed[0].filter.name && changed[0].old.color === changed[0].filter.color) {
    return `Change Filter Name from ${changed[0].old.name} to ${changed[0].filter.name}`;
  }
  return `Edit ${total} Filter(s)`;
}

export const sameFilters = (a: readonly SmartFilter[], b: readonly SmartFilter[]): boolean => JSON.stringify(a) === JSON.stringify(b);

// A person as the editor's lists show them: the last word of the name first.
export function lastNameFirst(displayName: string): string {
  const words = displayName.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return "(unnamed)";
  if (words.length === 1) return words[0];
  return `${words.at(-1)}, ${words.slice(0, -1).join(" ")}`;
}

// Each listed person's name folded, as shown and as given, for the Find Person box: made once
// per list, so that a key typed only runs the match over a list of thousands.
export interface FindableName {
  shown: string;
  given: string;
}

export function findableNames({ people, names }: ListedPeople): FindableName[] {
  return people.map((person, at) => ({ shown: folded(names[at]), given: folded(person.display_name) }));
}

// The next person from `from` (exclusive) in the direction of `step` whose name, either way
// round, holds the text in any capitals, wrapping round; -1 when none does.
export function findPerson(names: readonly FindableName[], text: string, from: number, step: 1 | -1): number {
  const wanted = folded(text.trim());
  if (wanted === "" || names.length === 0) return -1;
  for (let moved = 1; moved <= names.length; moved += 1) {
    const at = (((from + step * moved) % names.length) + names.length) % names.length;
    if (names[at].shown.includes(wanted) || names[at].given.includes(wanted)) return at;
  }
  return -1;
}

// A number of generations as typed: its whole part within 1 to 999, 1 when it is no number.
export function readGenerations(text: string): number {
  const value = Number.parseFloat(text);
  if (!Number.isFinite(value)) return 1;
  return Math.min(999, Math.max(1, Math.trunc(value)));
}

// The four-colour presets for ancestors, one colour per grandparent line.
export const ANCESTOR_PRESETS: readonly (readonly FilterColor[])[] = [
  ["blue", "green", "red", "yellow"],
  ["pink", "purple", "lightBlue", "orange"],
  ["red", "orange", "yellow", "green"],
  ["lightBlue", "blue", "purple", "pink"],
];
