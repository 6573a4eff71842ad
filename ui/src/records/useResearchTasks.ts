// What the research task list reads and does: the filtered tasks, every task (for the
// categories in use and whether the tree has any), their records, and the edits of a task.
// Each query is sent again on the window's tree revision; an edit never refreshes by itself.
import { useState } from "react";
import { invoke, useCommandAction, useCommandQuery, type CommandAction } from "../backend/bridge";
import type { Task } from "./model";
import {
  categoriesInUse,
  DEFAULT_CHOICES,
  deleteQuestion,
  distinctTargets,
  matchesWords,
  personLabel,
  targetKey,
  taskFilter,
  type ResolvedTarget,
  type TaskChoices,
} from "./researchTasks";

export interface NewTask {
  text: string;
  priority: number;
  dueDate: string;
}

export interface ResearchTasks {
  choices: TaskChoices;
  choose: (change: Partial<TaskChoices>) => void;
  filterText: string;
  setFilterText: (text: string) => void;
  // The tasks of the filter whose text matches the filter words.
  shown: Task[];
  treeHasTasks: boolean;
  categories: number[];
  resolved: (task: Task) => ResolvedTarget | undefined;
  // The person a new task is linked to: the current one while the scope is theirs.
  linkedPerson: string | null;
  error: string | null;
  action: CommandAction;
  toggle: (task: Task) => void;
  remove: (task: Task) => void;
  add: (task: NewTask) => Promise<boolean>;
}

export function useResearchTasks(revision: number, personId: number | null, personName: string | null): ResearchTasks {
  const [choices, setChoices] = useState<TaskChoices>(DEFAULT_CHOICES);
  const [filterText, setFilterText] = useState("");
  const listed = useCommandQuery<Task[]>("list_tasks", { filter: taskFilter(choices, personId) }, revision);
  const every = useCommandQuery<Task[]>("list_tasks", { filter: {} }, revision);
  const tasks = listed.data ?? [];
  const targets = distinctTargets(tasks);
  const records = useCommandQuery<ResolvedTarget[]>("resolve_targets", { targets }, revision, targets.length > 0);
  const byKey = new Map((records.data ?? []).map((record) => [targetKey(record.target), record]));
  const action = useCommandAction();
  const personScope = choices.scope === "person" && personId !== null;
  return {
    choices,
    choose: (change) => setChoices((now) => ({ ...now, ...change })),
    filterText,
    setFilterText,
    shown: tasks.filter((task) => matchesWords(task, filterText)),
    treeHasTasks: (every.data ?? []).length > 0,
    categories: categoriesInUse(every.data ?? []),
    resolved: (task) => (task.target ? byKey.get(targetKey(task.target)) : undefined),
    linkedPerson: personScope ? personLabel(personId, personName) : null,
    error: action.error ?? listed.error ?? every.error ?? records.error,
    action,
    toggle: (task) => void action.run(() => invoke("update_task", { id: task.id, complete: !task.complete })),
    remove: (task) => {
      if (globalThis.confirm(deleteQuestion(task))) void action.run(() => invoke("delete_task", { id: task.id }));
    },
    add: async ({ text, priority, dueDate }) => {
      const target = personScope ? { kind: "person", id: personId } : null;
      const created = await action.run(() => invoke<number>("create_task", { text: text.trim(), target, priority, dueDate: dueDate || null }));
      return created !== undefined;
    },
  };
}
