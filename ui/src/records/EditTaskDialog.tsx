// Every field of one research task, with the record it is linked to.
import { useState } from "react";
import { failureText, invoke, useCommandQuery } from "../backend/bridge";
import { DialogFrame } from "../controls/DialogFrame";
import { Notice } from "../controls/Notice";
import { useFocusOnOpen } from "./focusOnOpen";
import { factSummary, personDisplayName, type LinkTarget, type PersonRecord, type Task } from "./model";
import { TaskFields } from "./TaskFields";
import "./records.css";

type PickKind = "person" | "fact" | "relationship" | "master_source" | "repository" | "media_item" | "place";
type LinkChoice = "keep" | "none" | "current" | PickKind;

interface Choice {
  id: number;
  label: string;
}

const PICKS: readonly [PickKind, string][] = [
  ["person", "A person…"],
  ["fact", "A fact of the current person…"],
  ["relationship", "A relationship of the current person…"],
  ["master_source", "A source…"],
  ["repository", "A repository…"],
  ["media_item", "A media item…"],
  ["place", "A place…"],
];

// The lists a kind is picked from, and how each entry reads.
const LISTS: Partial<Record<PickKind, [string, Record<string, unknown>, (row: Record<string, unknown>) => string]>> = {
  master_source: ["list_master_sources", {}, (row) => String(row.title ?? "").trim() || "Untitled source"],
  repository: ["list_repositories", {}, (row) => String(row.name ?? "").trim() || "Unnamed repository"],
  media_item: ["list_media", {}, (row) => String(row.caption ?? "").trim() || String(row.file_name ?? "")],
  place: ["list_places", { limit: 10000 }, (row) => String(row.name ?? "").trim() || "Unnamed place"],
};

export const CATEGORY_PROBLEM = "The category must be a whole number (0 for none).";

function personChoices(person: PersonRecord | null, kind: PickKind): Choice[] {
  if (!person) return [];
  if (kind === "fact") {
    return (person.facts ?? []).map((fact) => ({
      id: fact.id,
      label: factSummary(fact, ", "),
    }));
  }
  return (person.spouses ?? []).map((spouse) => ({
    id: spouse.relationship_id,
    label: `${personDisplayName(person)} & ${spouse.person.display_name?.trim() || "unnamed partner"}`,
  }));
}

function RecordPicker({ kind, person, chosen, onChoose }: { kind: PickKind; person: PersonRecord | null; chosen: number | null; onChoose: (id: number) => void }) {
  const [find, setFind] = useState("");
  const listed = LISTS[kind];
  const needle = find.trim();
  const people = useCommandQuery<{ id: number; display_name: string }[]>("list_persons", { query: needle, limit: 50 }, 0, kind === "person");
  const rows = useCommandQuery<Record<string, unknown>[]>(listed?.[0] ?? "list_places", listed?.[1] ?? {}, 0, listed !== undefined);
  let choices: Choice[];
  if (kind === "person") choices = (people.data ?? []).map((row) => ({ id: row.id, label: row.display_name.trim() || "Unnamed person" }));
  else if (listed) {
    const lower = needle.toLowerCase();
    choices = (rows.data ?? []).map((row) => ({ id: Number(row.id), label: listed[2](row) })).filter((choice) => choice.label.toLowerCase().includes(lower));
  } else choices = personChoices(person, kind);
  const findable = kind !== "fact" && kind !== "relationship";
  return (
    <div className="record-picker">
      {findable && <input type="search" aria-label="Find" placeholder="Find" value={find} onChange={(event) => setFind(event.currentTarget.value)} />}
      <select aria-label="Record" size={6} value={chosen === null ? "" : String(chosen)} onChange={(event) => onChoose(Number(event.currentTarget.value))}>
        {choices.map((choice) => (
          <option key={choice.id} value={String(choice.id)}>
            {choice.label}
          </option>
        ))}
      </select>
      <Notice error={people.error ?? rows.error} />
    </div>
  );
}

const sameTarget = (a: LinkTarget | null | undefined, b: LinkTarget | null | undefined) => Boolean(a && b && a.kind === b.kind && a.id === b.id);

export interface EditTaskDialogProps {
  task: Task;
  // How the task's present record reads, when it has one.
  targetLabel?: string | null;
  currentPerson: PersonRecord | null;
  onClose: () => void;
  onSaved: () => void;
}

export function EditTaskDialog({ task, targetLabel, currentPerson, onClose, onSaved }: EditTaskDialogProps) {
  const [text, setText] = useState(task.text);
  const [priority, setPriority] = useState(task.priority ?? 1);
  const [dueDate, setDueDate] = useState(task.due_date ?? "");
  const [category, setCategory] = useState(String(task.category ?? 0));
  const [complete, setComplete] = useState(Boolean(task.complete));
  const [link, setLink] = useState<LinkChoice>("keep");
  const [picked, setPicked] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const description = useFocusOnOpen<HTMLInputElement>();
  const categoryBad = !/^\d+$/.test(category.trim());
  const picking = link !== "keep" && link !== "none" && link !== "current";
  const blocked = busy || text.trim() === "" || categoryBad || (picking && picked === null);

  const newTarget = (): LinkTarget | null | "clear" | undefined => {
    if (link === "none") return task.target ? "clear" : undefined;
    if (link === "current" && currentPerson) return { kind: "person", id: currentPerson.id };
    if (picking && picked !== null) return { kind: link, id: picked };
    return undefined;
  };

  const save = async () => {
    if (blocked) return;
    const target = newTarget();
    const linked = target === "clear" ? { clearTarget: true } : target && !sameTarget(target, task.target) ? { target } : {};
    setBusy(true);
    try {
      await invoke("update_task", { id: task.id, text: text.trim(), priority, dueDate, complete, category: Number(category.trim()), ...linked });
      onSaved();
    } catch (failure) {
      setError(failureText(failure));
      setBusy(false);
    }
  };

  const keep = task.target ? `Keep: ${targetLabel ?? `${task.target.kind} #${task.target.id}`}` : "Keep: no record (tree-wide task)";
  return (
    <DialogFrame
      title="Edit research task"
      onClose={onClose}
      footer={
        <>
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="primary" disabled={blocked} onClick={() => void save()}>
            Save task
          </button>
        </>
      }
    >
      <TaskFields text={text} priority={priority} dueDate={dueDate} onText={setText} onPriority={setPriority} onDueDate={setDueDate} descriptionRef={description} />
      <label className="field">
        <span className="field-label">Category</span>
        <input type="text" inputMode="numeric" value={category} onChange={(event) => setCategory(event.currentTarget.value)} />
        <small className="hint">Category is FTM's task category number, kept as imported; 0 means none.</small>
      </label>
      {categoryBad && (
        <p className="entry-error" role="alert">
          {CATEGORY_PROBLEM}
        </p>
      )}
      <label className="field">
        <span className="field-label">Linked record</span>
        <select
          value={link}
          onChange={(event) => {
            setLink(event.currentTarget.value as LinkChoice);
            setPicked(null);
          }}
        >
          <option value="keep">{keep}</option>
          {task.target && <option value="none">No record (tree-wide task)</option>}
          {currentPerson && <option value="current">{`Current person: ${personDisplayName(currentPerson)}`}</option>}
          {PICKS.filter(([kind]) => currentPerson || (kind !== "fact" && kind !== "relationship")).map(([kind, label]) => (
            <option key={kind} value={kind}>
              {label}
            </option>
          ))}
        </select>
      </label>
      {picking && <RecordPicker key={link} kind={link} person={currentPerson} chosen={picked} onChoose={setPicked} />}
      <label className="check">
        <input type="checkbox" checked={complete} onChange={(event) => setComplete(event.currentTarget.checked)} />
        Completed
      </label>
      <Notice error={error} onDismiss={() => setError(null)} />
    </DialogFrame>
  );
}
