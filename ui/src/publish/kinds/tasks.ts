// The Task List: the tree's research tasks by priority and due date, with whom they are for.
import { recordLabeler } from "./recordLabels";
import { table, type KindBuild, type KindContext } from "./shared";
import type { ReportTask } from "../reportData";

const PRIORITY_MARKS = ["↓", "", "!", "‼"];

export function tasksReport(context: KindContext): KindBuild {
  const labeler = recordLabeler(context);
  const { options } = context;
  const entries: { task: ReportTask; target: string }[] = [];
  for (const task of context.data.tasks ?? []) {
    if (task.complete && !options.completed) continue;
    const target = task.target ? labeler.label(task.target.kind, task.target.id) : "General Task";
    if (target !== null) entries.push({ task, target });
  }
  entries.sort(
    (a, b) =>
      b.task.priority - a.task.priority ||
      Number(!a.task.due_date) - Number(!b.task.due_date) ||
      (a.task.due_date ?? "").localeCompare(b.task.due_date ?? "") ||
      a.task.id - b.task.id,
  );
  const rows = entries.map(({ task, target }) => ({
    cells: [
      `${task.complete ? "☑" : "☐"}${PRIORITY_MARKS[task.priority] ?? ""}`,
      task.text,
      ...(options.dueDate ? [task.due_date ?? ""] : []),
    ],
    ...(options.taskFor ? { details: [{ label: "Task for:", text: target }] } : {}),
  }));
  const columns = ["Status", "Task Information", ...(options.dueDate ? [{ label: "Date Due", align: "right" as const }] : [])];
  return { blocks: [table(columns, rows, { divider: "solid" })] };
}
