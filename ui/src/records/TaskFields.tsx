// The fields a research task is written with, as the add form and the task editor show them:
// its description, priority and due date; and the priorities as a list's options.
import type { Ref } from "react";
import { PRIORITIES } from "./model";

// The options of a priority list, valued by the stored priority number.
export function PriorityOptions() {
  return PRIORITIES.map((label, value) => (
    <option key={label} value={String(value)}>
      {label}
    </option>
  ));
}

export interface TaskFieldsProps {
  text: string;
  priority: number;
  dueDate: string;
  onText: (text: string) => void;
  onPriority: (priority: number) => void;
  onDueDate: (dueDate: string) => void;
  descriptionRef?: Ref<HTMLInputElement>;
}

export function TaskFields({ text, priority, dueDate, onText, onPriority, onDueDate, descriptionRef }: TaskFieldsProps) {
  return (
    <>
      <label className="field">
        <span className="field-label">Description</span>
        <input ref={descriptionRef} type="text" required value={text} onChange={(event) => onText(event.currentTarget.value)} />
      </label>
      <label className="field">
        <span className="field-label">Priority</span>
        <select value={String(priority)} onChange={(event) => onPriority(Number(event.currentTarget.value))}>
          <PriorityOptions />
        </select>
      </label>
      <label className="field">
        <span className="field-label">Due date</span>
        <input type="date" value={dueDate} onChange={(event) => onDueDate(event.currentTarget.value)} />
      </label>
    </>
  );
}
