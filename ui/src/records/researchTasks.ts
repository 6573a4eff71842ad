// How the research task list reads and what it asks for: the scope, status, priority and
// category choices turned into the filter `list_tasks` takes, and the texts of each row.
// Pure, so that each reading is fixed by a table of cases.
import type { LinkTarget } from "../backend/records";
import { dayText } from "../format/dayText";
import { PRIORITIES, type Task } from "./model";

// The kinds of record a task can be attached to: the scope list's words and a record's caption.
const TARGET_KINDS: readonly [kind: string, words: string, caption: string][] = [
  ["person", "people", "Person"],
  ["relationship", "relationships", "Relationship"],
  ["fact", "facts", "Fact"],
  ["master_source", "sources", "Source"],
  ["citation", "source citations", "Source citation"],
  ["repository", "repositories", "Repository"],
  ["media_item", "media items", "Media item"],
  ["place", "places", "Place"],
];

// "all", "tree" (no record), "person" (the current one) or "kind:<code>".
export type TaskScope = string;
export type TaskStatus = "open" | "done" | "both";

export interface TaskChoices {
  scope: TaskScope;
  status: TaskStatus;
  priority: number | null;
  category: number | null;
}

export const DEFAULT_CHOICES: TaskChoices = { scope: "all", status: "open", priority: null, category: null };

export interface TaskFilter {
  untargeted?: boolean;
  target?: LinkTarget;
  target_kind?: string;
  complete?: boolean;
  priority?: number;
  category?: number;
}

export function taskFilter(choices: TaskChoices, personId: number | null): TaskFilter {
  const filter: TaskFilter = {};
  if (choices.scope === "tree") filter.untargeted = true;
  else if (choices.scope === "person" && personId !== null) filter.target = { kind: "person", id: personId };
  else if (choices.scope.startsWith("kind:")) filter.target_kind = choices.scope.slice("kind:".length);
  if (choices.status !== "both") filter.complete = choices.status === "done";
  if (choices.priority !== null) filter.priority = choices.priority;
  if (choices.category !== null) filter.category = choices.category;
  return filter;
}

export function personLabel(personId: number, personName: string | null): string {
  return personName?.trim() || `person #${personId}`;
}

// The "Show" list; the person's own scope only while a person is current.
export function scopeOptions(personId: number | null, personName: string | null): [value: TaskScope, label: string][] {
  return [
    ["all", "All tasks in this tree"],
    ["tree", "Tree-wide tasks (no record)"],
    ...(personId === null ? [] : [["person", `Tasks for ${personLabel(personId, personName)}`] as [string, string]]),
    ...TARGET_KINDS.map(([kind, words]): [string, string] => [`kind:${kind}`, `Tasks on ${words}`]),
  ];
}

export const STATUS_OPTIONS: readonly [TaskStatus, string][] = [
  ["open", "Open tasks"],
  ["done", "Completed tasks"],
  ["both", "Open and completed"],
];

export function priorityText(priority: number | null | undefined): string {
  return PRIORITIES[priority ?? 1] ?? PRIORITIES[1];
}

export function categoryText(category: number | null | undefined): string {
  return category ? `Category ${category}` : "No category";
}

// Every category in use, ascending, as the "Category" list offers them after "No category".
export function categoriesInUse(tasks: readonly Task[]): number[] {
  return [...new Set(tasks.map((task) => task.category ?? 0).filter((category) => category !== 0))].sort((a, b) => a - b);
}

// Every word of the filter text, without regard to case, somewhere in the task's text.
export function matchesWords(task: Task, text: string): boolean {
  const lower = task.text.toLowerCase();
  return text
    .toLowerCase()
    .split(/\s+/)
    .filter(Boolean)
    .every((word) => lower.includes(word));
}

// A linked record as `resolve_targets` answers it.
export interface ResolvedTarget {
  target: LinkTarget;
  label: string;
  person_id?: number | null;
  source_id?: number | null;
  workspace?: string;
  exists: boolean;
}

export function targetKey(target: LinkTarget): string {
  return `${target.kind}:${target.id}`;
}

// The distinct records of the listed tasks, for one `resolve_targets`.
export function distinctTargets(tasks: readonly Task[]): LinkTarget[] {
  const seen = new Map<string, LinkTarget>();
  for (const task of tasks) if (task.target) seen.set(targetKey(task.target), { kind: task.target.kind, id: task.target.id });
  return [...seen.values()];
}

const TITLE_ALONE = new Set(["person", "fact", "relationship"]);

// A person, fact or relationship by its title alone; other kinds behind their caption.
export function recordCaption(target: LinkTarget | null | undefined, resolved: ResolvedTarget | undefined): string {
  if (!target) return "General";
  const title = resolved?.label ?? `#${target.id}`;
  if (TITLE_ALONE.has(target.kind)) return title;
  const caption = TARGET_KINDS.find(([kind]) => kind === target.kind)?.[2] ?? "Record";
  return `${caption}: ${title}`;
}

// A stored due date ("YYYY-MM-DD") as the list shows it, overdue when open and before today.
export function dueText(task: Task, today: string): { text: string; overdue: boolean } {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(task.due_date ?? "");
  if (!match) return { text: "No due date", overdue: false };
  const day = dayText(new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3])));
  const overdue = !task.complete && task.due_date! < today;
  return { text: overdue ? `${day}, overdue` : day, overdue };
}

export function emptyText(treeHasTasks: boolean, filterText: string): string {
  return !treeHasTasks && filterText.trim() === "" ? "No research tasks yet." : "No tasks match these filters.";
}

export function addNote(personName: string | null): string {
  return `${personName === null ? "A general task for this tree" : `Linked to ${personName}`}. Task edits and completion can be undone.`;
}

export function moreOpenText(count: number): string {
  return count === 1 ? "1 more open task." : `${count} more open tasks.`;
}

export function deleteQuestion(task: Task): string {
  return `Delete this research task?\n${task.text}\nYou can undo this with Ctrl+Z.`;
}
