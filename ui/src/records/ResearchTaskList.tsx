// The research task list as the Research Tasks workspace shows it at full size and the Plan
// home page compact: filters, the table of tasks with their records, the task editor and the
// add form, in the modern and the classic look.
import { useState, type ReactNode } from "react";
import { useCommandQuery } from "../backend/bridge";
import type { RecordLink } from "../backend/records";
import { Card } from "../controls/Card";
import { Notice } from "../controls/Notice";
import { classes, useModernLook } from "../controls/look";
import { localToday } from "../format/dayText";
import { AddTaskForm } from "./AddTaskForm";
import { EditTaskDialog } from "./EditTaskDialog";
import type { PersonRecord, Task } from "./model";
import { categoryText, dueText, emptyText, moreOpenText, priorityText, recordCaption } from "./researchTasks";
import { TaskFilters } from "./TaskFilters";
import { useResearchTasks, type ResearchTasks } from "./useResearchTasks";
import "./researchTaskList.css";

export interface ResearchTaskListProps {
  revision: number;
  personId: number | null;
  personName: string | null;
  // The Plan home page's form: at most a few open tasks in the modern look.
  compact?: boolean;
  onRecordLink: (link: RecordLink) => void;
  // Opens the Research Tasks workspace.
  onShowAll?: () => void;
}

// The open tasks the compact list shows before "Show all".
export const COMPACT_LIMIT = 5;

interface RowProps {
  tasks: ResearchTasks;
  task: Task;
  today: string;
  onRecordLink: (link: RecordLink) => void;
  onEdit: (task: Task) => void;
}

function LinkedRecord({ tasks, task, onRecordLink }: Omit<RowProps, "today" | "onEdit">) {
  const resolved = tasks.resolved(task);
  const caption = recordCaption(task.target, resolved);
  if (!resolved?.exists) return <span className={classes(resolved && "task-deleted")}>{caption}</span>;
  return (
    <button type="button" className="task-record-link" onClick={() => onRecordLink(resolved)}>
      {caption}
    </button>
  );
}

function DueDate({ task, today }: { task: Task; today: string }) {
  const due = dueText(task, today);
  return <span className={classes(due.overdue && "task-overdue")}>{due.text}</span>;
}

// The compact list draws its actions as links.
function RowActions({ tasks, task, onEdit, buttonClass }: Pick<RowProps, "tasks" | "task" | "onEdit"> & { buttonClass?: string }) {
  return (
    <span className="row-actions">
      <button type="button" className={buttonClass} aria-label={`Edit task: ${task.text}`} onClick={() => onEdit(task)}>
        Edit
      </button>
      <button type="button" className={buttonClass} aria-label={`Delete task: ${task.text}`} disabled={tasks.action.busy} onClick={() => tasks.remove(task)}>
        Delete
      </button>
    </span>
  );
}

function DoneBox({ tasks, task }: Pick<RowProps, "tasks" | "task">) {
  return <input type="checkbox" aria-label={`Done: ${task.text}`} checked={Boolean(task.complete)} disabled={tasks.action.busy} onChange={() => tasks.toggle(task)} />;
}

// The classic look names the category beside the task and the due date beside the priority.
function TaskRow({ modern, ...props }: RowProps & { modern: boolean }) {
  const { task } = props;
  const due = <DueDate task={task} today={props.today} />;
  return (
    <tr className={classes(task.complete && "task-complete")}>
      <td>
        <DoneBox {...props} />
      </td>
      <td>{!modern && task.category ? `${task.text} · ${categoryText(task.category)}` : task.text}</td>
      <td>
        <LinkedRecord {...props} />
      </td>
      {modern ? (
        <>
          <td>{priorityText(task.priority)}</td>
          <td>{due}</td>
        </>
      ) : (
        <td>
          {priorityText(task.priority)} · {due}
        </td>
      )}
      <td>
        <RowActions {...props} />
      </td>
    </tr>
  );
}

const HEADS = {
  modern: ["Done", "Task", "Linked record", "Priority", "Due", ""],
  classic: ["Done", "Task", "Task for", "Priority / due", "Actions"],
};

function TaskTable({ modern, rows, row }: { modern: boolean; rows: Task[]; row: (task: Task) => ReactNode }) {
  return (
    <table className="tasks-table research-tasks-table">
      <thead>
        <tr>
          {(modern ? HEADS.modern : HEADS.classic).map((head, index) => (
            <th key={index}>{head}</th>
          ))}
        </tr>
      </thead>
      <tbody>{rows.map(row)}</tbody>
    </table>
  );
}

// The task editor, offering the current person as a record to link to.
function TaskEditor({ task, tasks, personId, onClose }: { task: Task; tasks: ResearchTasks; personId: number | null; onClose: () => void }) {
  const person = useCommandQuery<PersonRecord>("get_person", { id: personId }, 0, personId !== null);
  return <EditTaskDialog task={task} targetLabel={tasks.resolved(task)?.label} currentPerson={person.data} onClose={onClose} onSaved={onClose} />;
}

interface ListViewProps extends ResearchTaskListProps {
  tasks: ResearchTasks;
  onEdit: (task: Task) => void;
}

function FullList(props: ListViewProps & { modern: boolean }) {
  const { tasks, modern } = props;
  const [adding, setAdding] = useState(false);
  const today = localToday();
  const rowProps = (task: Task): RowProps => ({ tasks, task, today, onRecordLink: props.onRecordLink, onEdit: props.onEdit });
  const empty = tasks.shown.length === 0;
  const filters = <TaskFilters tasks={tasks} personId={props.personId} personName={props.personName} modern={modern} />;
  const addButton = (
    <button type="button" className="task-record-link" onClick={() => setAdding(true)}>
      Add a task
    </button>
  );
  if (modern) {
    return (
      <section className="research-task-list" aria-label="Research tasks">
        {filters}
        <Notice error={tasks.error} onDismiss={tasks.action.clearError} />
        {empty ? (
          <p className="task-empty">
            {emptyText(tasks.treeHasTasks, tasks.filterText)} {addButton}
          </p>
        ) : (
          <TaskTable modern rows={tasks.shown} row={(task) => <TaskRow key={task.id} modern {...rowProps(task)} />} />
        )}
        {(adding || !empty) && <AddTaskForm tasks={tasks} />}
      </section>
    );
  }
  return (
    <>
      <Card title={props.compact ? "Tasks" : "Research tasks"}>
        {filters}
        <Notice error={tasks.error} onDismiss={tasks.action.clearError} />
        {empty ? (
          <div className="empty-state">
            <h4>No matching tasks</h4>
            <p>Add a research question, set a due date, and track it through completion.</p>
          </div>
        ) : (
          <TaskTable modern={false} rows={tasks.shown} row={(task) => <TaskRow key={task.id} modern={false} {...rowProps(task)} />} />
        )}
      </Card>
      <Card title="Add research task">
        <AddTaskForm tasks={tasks} />
      </Card>
    </>
  );
}

// The Plan home page's modern list: the first open tasks, and the way to all of them.
function CompactList(props: ListViewProps) {
  const { tasks } = props;
  const [adding, setAdding] = useState(false);
  const today = localToday();
  const first = tasks.shown.slice(0, COMPACT_LIMIT);
  const more = tasks.shown.length - first.length;
  return (
    <section className="research-task-list research-task-list--compact" aria-label="Research">
      <div className="task-list-head">
        <h2 className="m-heading">Research</h2>
        <button type="button" className="m-link-btn" onClick={props.onShowAll}>
          All tasks
        </button>
        <button type="button" className="m-link-btn" onClick={() => setAdding(true)}>
          Add task
        </button>
      </div>
      <Notice error={tasks.error} onDismiss={tasks.action.clearError} />
      {adding && <AddTaskForm tasks={tasks} onCancel={() => setAdding(false)} onAdded={() => setAdding(false)} />}
      {first.length === 0 ? (
        <p className="m-meta">
          No open research tasks.{" "}
          <button type="button" className="m-link-btn" onClick={() => setAdding(true)}>
            Add a task
          </button>
        </p>
      ) : (
        <ul className="plan-task-list">
          {first.map((task) => (
            <li key={task.id}>
              <DoneBox tasks={tasks} task={task} />
              <span className="task-text">{task.text}</span>
              <span className="m-meta">
                <LinkedRecord tasks={tasks} task={task} onRecordLink={props.onRecordLink} /> · {priorityText(task.priority)} · <DueDate task={task} today={today} />
              </span>
              <RowActions tasks={tasks} task={task} onEdit={props.onEdit} buttonClass="m-link-btn" />
            </li>
          ))}
        </ul>
      )}
      {more > 0 && (
        <p className="m-meta">
          {moreOpenText(more)}{" "}
          <button type="button" className="m-link-btn" onClick={props.onShowAll}>
            Show all
          </button>
        </p>
      )}
    </section>
  );
}

export function ResearchTaskList(props: ResearchTaskListProps) {
  const modern = useModernLook();
  const tasks = useResearchTasks(props.revision, props.personId, props.personName);
  const [editing, setEditing] = useState<Task | null>(null);
  const view = { ...props, tasks, onEdit: setEditing };
  return (
    <>
      {modern && props.compact ? <CompactList {...view} /> : <FullList {...view} modern={modern} />}
      {editing && <TaskEditor task={editing} tasks={tasks} personId={props.personId} onClose={() => setEditing(null)} />}
    </>
  );
}
