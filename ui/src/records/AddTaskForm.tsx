// A new research task: its description, priority and due date, linked to the current person
// while the list shows that person's tasks.
import { useState } from "react";
import { addNote } from "./researchTasks";
import { TaskFields } from "./TaskFields";
import type { ResearchTasks } from "./useResearchTasks";

export interface AddTaskFormProps {
  tasks: ResearchTasks;
  // The compact list folds the form away again.
  onCancel?: () => void;
  onAdded?: () => void;
}

export function AddTaskForm({ tasks, onCancel, onAdded }: AddTaskFormProps) {
  const [text, setText] = useState("");
  const [priority, setPriority] = useState(1);
  const [dueDate, setDueDate] = useState("");
  const blocked = text.trim() === "" || tasks.action.busy;
  const submit = async () => {
    if (blocked || !(await tasks.add({ text, priority, dueDate }))) return;
    setText("");
    setPriority(1);
    setDueDate("");
    onAdded?.();
  };
  return (
    <form
      className="add-task-form"
      aria-label="Add a task"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <TaskFields text={text} priority={priority} dueDate={dueDate} onText={setText} onPriority={setPriority} onDueDate={setDueDate} />
      <p className="hint">{addNote(tasks.linkedPerson)}</p>
      <div className="add-task-actions">
        <button type="submit" className="primary" disabled={blocked}>
          Add task
        </button>
        {onCancel && (
          <button type="button" onClick={onCancel}>
            Cancel
          </button>
        )}
      </div>
    </form>
  );
}
