// The research tasks of one record: a field to add one, and the list, open tasks only unless
// the completed ones are asked for; "Edit…" opens all fields of a task.
import { useEffect, useState } from "react";
import { failureText, invoke } from "../backend/bridge";
import { Notice } from "../controls/Notice";
import { cellKeys } from "./cellKeys";
import { EditTaskDialog } from "./EditTaskDialog";
import { capitalised, kindWord, type LinkTarget, type PersonRecord, type Task } from "./model";
import { deleteQuestion } from "./researchTasks";
import { PriorityOptions } from "./TaskFields";

function TaskRow({ task, onEdit, onOpen, onDelete }: { task: Task; onEdit: (change: Record<string, unknown>) => Promise<boolean>; onOpen: () => void; onDelete: () => void }) {
  const [text, setText] = useState(task.text);
  useEffect(() => setText(task.text), [task.text]);
  const leave = () => {
    const trimmed = text.trim();
    if (trimmed === "" || trimmed === task.text) {
      setText(task.text);
      return;
    }
    void onEdit({ text: trimmed }).then((saved) => {
      if (!saved) setText(task.text);
    });
  };
  const onKeyDown = cellKeys(() => setText(task.text));
  return (
    <tr className={task.complete ? "task-complete" : undefined}>
      <td>
        <input type="checkbox" aria-label={`Done: ${task.text}`} checked={Boolean(task.complete)} onChange={() => void onEdit({ complete: !task.complete })} />
      </td>
      <td>
        <input type="text" aria-label="Task description" value={text} onChange={(event) => setText(event.currentTarget.value)} onBlur={leave} onKeyDown={onKeyDown} />
      </td>
      <td>
        <select aria-label="Priority" value={String(task.priority ?? 1)} onChange={(event) => void onEdit({ priority: Number(event.currentTarget.value) })}>
          <PriorityOptions />
        </select>
      </td>
      <td>
        <input type="date" aria-label="Due date" value={task.due_date ?? ""} onChange={(event) => void onEdit({ dueDate: event.currentTarget.value })} />
      </td>
      <td className="row-actions">
        <button type="button" aria-label={`Edit task: ${task.text}`} onClick={onOpen}>
          Edit…
        </button>
        <button type="button" onClick={onDelete}>
          Delete
        </button>
      </td>
    </tr>
  );
}

export interface RecordTasksPanelProps {
  target: LinkTarget;
  tasks: Task[];
  onChanged: () => void;
  // How the task editor names this record, and the person it offers as current.
  targetLabel?: string;
  currentPerson?: PersonRecord | null;
}

export function RecordTasksPanel({ target, tasks, onChanged, targetLabel, currentPerson = null }: RecordTasksPanelProps) {
  const [text, setText] = useState("");
  const [opened, setOpened] = useState<Task | null>(null);
  const [showCompleted, setShowCompleted] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const word = kindWord(target.kind);
  const completed = tasks.filter((task) => task.complete).length;
  const shown = showCompleted ? tasks : tasks.filter((task) => !task.complete);

  const edit = (work: () => Promise<unknown>) => {
    setError(null);
    return work().then(
      () => {
        onChanged();
        return true;
      },
      (failure) => {
        setError(failureText(failure));
        return false;
      },
    );
  };
  const create = () => {
    const trimmed = text.trim();
    if (trimmed === "") return;
    void edit(() => invoke("create_task", { text: trimmed, target, priority: null, dueDate: null })).then((saved) => saved && setText(""));
  };
  const remove = (task: Task) => {
    if (globalThis.confirm(deleteQuestion(task))) void edit(() => invoke("delete_task", { id: task.id }));
  };

  return (
    <div className="record-tasks">
      <form
        className="task-form"
        onSubmit={(event) => {
          event.preventDefault();
          create();
        }}
      >
        <input type="text" aria-label="New task" placeholder={`Describe a research task for this ${word}`} value={text} onChange={(event) => setText(event.currentTarget.value)} />
        <button type="submit" disabled={text.trim() === ""}>
          New
        </button>
      </form>
      <label className="task-show-completed">
        <input type="checkbox" checked={showCompleted} onChange={(event) => setShowCompleted(event.currentTarget.checked)} />
        {completed > 0 ? `Show completed (${completed})` : "Show completed"}
      </label>
      <Notice error={error} onDismiss={() => setError(null)} />
      {shown.length === 0 ? (
        <div className="empty-state">
          <h4>{`${capitalised(word)} tasks`}</h4>
          <p>
            {completed > 0 && !showCompleted
              ? `Every task on this ${word} is completed. Tick Show completed to see them.`
              : `Type a task above and click New to add it to this ${word}.`}
          </p>
        </div>
      ) : (
        <table className="tasks-table">
          <tbody>
            {shown.map((task) => (
              <TaskRow
                key={task.id}
                task={task}
                onEdit={(change) => edit(() => invoke("update_task", { id: task.id, ...change }))}
                onOpen={() => setOpened(task)}
                onDelete={() => remove(task)}
              />
            ))}
          </tbody>
        </table>
      )}
      {opened && (
        <EditTaskDialog
          task={opened}
          targetLabel={targetLabel}
          currentPerson={currentPerson}
          onClose={() => setOpened(null)}
          onSaved={() => {
            setOpened(null);
            onChanged();
          }}
        />
      )}
    </div>
  );
}
