import { describe, expect, it } from "vitest";
import type { Task } from "./model";
import {
  addNote,
  categoriesInUse,
  categoryText,
  DEFAULT_CHOICES,
  distinctTargets,
  dueText,
  emptyText,
  matchesWords,
  moreOpenText,
  priorityText,
  recordCaption,
  scopeOptions,
  taskFilter,
  type TaskChoices,
} from "./researchTasks";

const task = (over: Partial<Task> = {}): Task => ({ id: 1, text: "Find the baptism", ...over });

describe("the task filter", () => {
  it.each<[string, Partial<TaskChoices>, number | null, object]>([
    ["all tasks, open by default", {}, 7, { complete: false }],
    ["tree-wide tasks", { scope: "tree" }, 7, { untargeted: true, complete: false }],
    ["the current person's tasks", { scope: "person" }, 7, { target: { kind: "person", id: 7 }, complete: false }],
    ["the person scope without a person", { scope: "person" }, null, { complete: false }],
    ["tasks on sources", { scope: "kind:master_source" }, null, { target_kind: "master_source", complete: false }],
    ["completed tasks", { status: "done" }, null, { complete: true }],
    ["open and completed", { status: "both" }, null, {}],
    ["a priority and a category", { status: "both", priority: 0, category: 3 }, null, { priority: 0, category: 3 }],
    ["no category", { status: "both", category: 0 }, null, { category: 0 }],
  ])("%s", (_, choices, person, filter) => {
    expect(taskFilter({ ...DEFAULT_CHOICES, ...choices }, person)).toEqual(filter);
  });

  it("offers the person's scope only while a person is current", () => {
    const labels = (id: number | null, name: string | null) => scopeOptions(id, name).map(([, label]) => label);
    expect(labels(null, null)).toEqual([
      "All tasks in this tree",
      "Tree-wide tasks (no record)",
      "Tasks on people",
      "Tasks on relationships",
      "Tasks on facts",
      "Tasks on sources",
      "Tasks on source citations",
      "Tasks on repositories",
      "Tasks on media items",
      "Tasks on places",
    ]);
    expect(labels(4, "Ann Lee")[2]).toBe("Tasks for Ann Lee");
    expect(labels(4, " ")[2]).toBe("Tasks for person #4");
  });
});

describe("a task row's texts", () => {
  it.each<[string, Task["target"], string | undefined, string]>([
    ["no record", null, undefined, "General"],
    ["a person by its title", { kind: "person", id: 2 }, "Ann Lee", "Ann Lee"],
    ["a fact by its title", { kind: "fact", id: 3 }, "Birth, 1820", "Birth, 1820"],
    ["a source behind its caption", { kind: "master_source", id: 4 }, "Parish register", "Source: Parish register"],
    ["a citation", { kind: "citation", id: 5 }, "p. 12", "Source citation: p. 12"],
    ["a media item", { kind: "media_item", id: 6 }, "Photo", "Media item: Photo"],
    ["a deleted place as the back end marks it", { kind: "place", id: 9 }, "Place #9 (deleted)", "Place: Place #9 (deleted)"],
  ])("the linked record of %s", (_, target, label, text) => {
    const resolved = target && label ? { target, label, exists: true } : undefined;
    expect(recordCaption(target, resolved)).toBe(text);
  });

  it.each<[string, Partial<Task>, string, boolean]>([
    ["no date", {}, "No due date", false],
    ["an open task due before today", { due_date: "2026-03-01" }, ", overdue", true],
    ["a completed task due before today", { due_date: "2026-03-01", complete: true }, "2026", false],
    ["an open task due today", { due_date: "2026-03-02" }, "2026", false],
    ["a date that is no day", { due_date: "soon" }, "No due date", false],
  ])("the due date of %s", (_, over, part, overdue) => {
    const due = dueText(task(over), "2026-03-02");
    expect(due.text).toContain(part);
    expect(due.text.endsWith(", overdue")).toBe(overdue);
    expect(due.overdue).toBe(overdue);
  });

  it.each([
    [0, "Low"],
    [1, "Normal"],
    [3, "Urgent"],
    [null, "Normal"],
  ])("priority %s reads %s", (number, text) => expect(priorityText(number)).toBe(text));

  it.each([
    [0, "No category"],
    [null, "No category"],
    [4, "Category 4"],
  ])("category %s reads %s", (number, text) => expect(categoryText(number)).toBe(text));

});

describe("the list's texts", () => {
  it.each([
    [false, "", "No research tasks yet."],
    [false, "baptism", "No tasks match these filters."],
    [true, "", "No tasks match these filters."],
  ])("a tree with tasks %s and filter %j reads %s", (has, filter, text) => {
    expect(emptyText(has, filter)).toBe(text);
  });

  it.each([
    [null, "A general task for this tree. Task edits and completion can be undone."],
    ["Ann Lee", "Linked to Ann Lee. Task edits and completion can be undone."],
  ])("the add form's note for %s", (person, text) => {
    expect(addNote(person)).toBe(text);
  });

  it.each([
    [1, "1 more open task."],
    [2, "2 more open tasks."],
  ])("%i more reads %s", (count, text) => expect(moreOpenText(count)).toBe(text));

  it("matches every filter word without regard to case", () => {
    expect(matchesWords(task(), "")).toBe(true);
    expect(matchesWords(task(), "  BAPTISM  find ")).toBe(true);
    expect(matchesWords(task(), "baptism burial")).toBe(false);
  });

  it("gathers the categories in use and the distinct records", () => {
    const tasks = [task({ category: 5 }), task({ category: 0 }), task({ category: 2, target: { kind: "person", id: 1 } }), task({ category: 5, target: { kind: "person", id: 1 } })];
    expect(categoriesInUse(tasks)).toEqual([2, 5]);
    expect(distinctTargets(tasks)).toEqual([{ kind: "person", id: 1 }]);
  });
});
