// A new research task: its description, priority and due date, linked to the current person
// while the list shows that person's tasks.
import { useState } from "react";
import { PRIORITIES } from "./model";
import { addNote } from "./researchTasks";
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
      <label className="field">
        <span className="field-label">Description</span>
        <input type="text" required value={text} onChange={(event) => setText(event.currentTarget.value)} />
      </label>
      <label className="field">
        <span className="field-label">Priority</span>
        <select value={String(priority)} onChange={(event) => setPriority(Number(event.currentTarget.value))}>
          {PRIORITIES.map((label, value) => (
            <option key={label} value={String(value)}>
              {label}
            </option>
          ))}
        </select>
      </label>
      <label className="field">
        <span className="field-label">Due date</span>
        <input type="date" value={dueDate} onChange={(event) => setDueDate(event.currentTarget.value)} />
      </label>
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
