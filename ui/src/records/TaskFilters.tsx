// The research task list's filters: words, scope, status, priority and category. The classic
// look names them as its task cards do.
import { categoryText, scopeOptions, STATUS_OPTIONS, type TaskStatus } from "./researchTasks";
import { PriorityOptions } from "./TaskFields";
import type { ResearchTasks } from "./useResearchTasks";

const LABELS = {
  modern: { text: "Filter", scope: "Show", status: "Status", priority: "Priority", category: "Category" },
  classic: { text: "Filter tasks", scope: "Task scope", status: "Status", priority: "Priority filter", category: "Category" },
};

// A chosen number of a list, or none for its "Any …" entry.
const numberOrNull = (value: string) => (value === "" ? null : Number(value));

export interface TaskFiltersProps {
  tasks: ResearchTasks;
  personId: number | null;
  personName: string | null;
  modern: boolean;
}

export function TaskFilters({ tasks, personId, personName, modern }: TaskFiltersProps) {
  const labels = modern ? LABELS.modern : LABELS.classic;
  const { choices, choose } = tasks;
  return (
    <div className="task-filters">
      <label className="field">
        <span className="field-label">{labels.text}</span>
        <input type="search" value={tasks.filterText} onChange={(event) => tasks.setFilterText(event.currentTarget.value)} />
      </label>
      <label className="field">
        <span className="field-label">{labels.scope}</span>
        <select value={choices.scope} onChange={(event) => choose({ scope: event.currentTarget.value })}>
          {scopeOptions(personId, personName).map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      </label>
      <label className="field">
        <span className="field-label">{labels.status}</span>
        <select value={choices.status} onChange={(event) => choose({ status: event.currentTarget.value as TaskStatus })}>
          {STATUS_OPTIONS.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      </label>
      <label className="field">
        <span className="field-label">{labels.priority}</span>
        <select value={String(choices.priority ?? "")} onChange={(event) => choose({ priority: numberOrNull(event.currentTarget.value) })}>
          <option value="">Any priority</option>
          <PriorityOptions />
        </select>
      </label>
      <label className="field">
        <span className="field-label">{labels.category}</span>
        <select value={String(choices.category ?? "")} onChange={(event) => choose({ category: numberOrNull(event.currentTarget.value) })}>
          <option value="">Any category</option>
          {[0, ...tasks.categories].map((category) => (
            <option key={category} value={String(category)}>
              {categoryText(category)}
            </option>
          ))}
        </select>
      </label>
    </div>
  );
}
