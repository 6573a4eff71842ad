// A tree's research tasks and tags behind the fake bridge, answering as the back end does, with
// every edit kept in the order it came.
import type { LinkTarget } from "../backend/records";
import type { Task } from "../records/model";
import type { TaskFilter } from "../records/researchTasks";
import type { FakeShell } from "./fakeShell";

export interface ResearchFake {
  tasks: Task[];
  tags: { id: number; name: string; color?: number | null }[];
  attached: Set<number>;
  edits: [command: string, args: Record<string, unknown>][];
  filters: TaskFilter[];
  // The text the next edit is refused with.
  failNext?: string;
  // The command whose next call that refusal waits for; the next edit of any kind when unset.
  failCommand?: string;
}

const LABELS: Readonly<Record<string, string>> = { "person:7": "Ann Lee", "master_source:4": "Parish register" };

function fits(task: Task, filter: TaskFilter): boolean {
  const target = task.target ?? null;
  if (filter.untargeted && target) return false;
  if (filter.target && (target?.kind !== filter.target.kind || target.id !== filter.target.id)) return false;
  if (filter.target_kind && target?.kind !== filter.target_kind) return false;
  if (filter.complete !== undefined && Boolean(task.complete) !== filter.complete) return false;
  if (filter.priority !== undefined && (task.priority ?? 1) !== filter.priority) return false;
  return filter.category === undefined || (task.category ?? 0) === filter.category;
}

export function researchFake(fake: FakeShell, tasks: Task[] = [], tags: ResearchFake["tags"] = [], attached: number[] = []): ResearchFake {
  const state: ResearchFake = { tasks, tags, attached: new Set(attached), edits: [], filters: [] };
  const edit = (command: string, work: (args: Record<string, unknown>) => unknown) =>
    fake.answer(command, (args) => {
      const refusal = state.failCommand === undefined || state.failCommand === command ? state.failNext : undefined;
      if (refusal !== undefined) {
        state.failNext = undefined;
        state.failCommand = undefined;
        throw refusal;
      }
      state.edits.push([command, args]);
      return work(args);
    });
  fake.answer("list_tasks", ({ filter }) => {
    state.filters.push(filter as TaskFilter);
    return state.tasks.filter((task) => fits(task, filter as TaskFilter));
  });
  fake.answer("resolve_targets", ({ targets }) =>
    (targets as LinkTarget[]).map((target) => ({ target, label: LABELS[`${target.kind}:${target.id}`] ?? `#${target.id}`, exists: true, person_id: target.kind === "person" ? target.id : null })),
  );
  fake.answer("get_person", ({ id }) => ({ id, names: [{ given: "Ann", surname: "Lee" }] }));
  edit("create_task", (args) => {
    const id = 100 + state.tasks.length;
    state.tasks.push({ id, text: String(args.text), target: (args.target as LinkTarget | null) ?? null, priority: Number(args.priority), due_date: (args.dueDate as string | null) ?? null });
    return id;
  });
  edit("update_task", (args) => {
    const task = state.tasks.find((candidate) => candidate.id === args.id)!;
    if (args.complete !== undefined) task.complete = Boolean(args.complete);
    return null;
  });
  edit("delete_task", () => null);
  fake.answer("list_tags", () => state.tags);
  fake.answer("tags_for", () => state.tags.filter((tag) => state.attached.has(tag.id)));
  edit("create_tag", (args) => {
    const id = 50 + state.tags.length;
    state.tags.push({ id, name: String(args.name), color: null });
    return id;
  });
  edit("link_tag", (args) => state.attached.add(Number(args.tagId)) && null);
  edit("unlink_tag", (args) => state.attached.delete(Number(args.tagId)) && null);
  return state;
}
