// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../testing/fakeShell";
import { researchFake } from "../testing/researchFixture";
import { byText, changeValue, cleanUpPage, renderUi, until, user } from "../testing/render";
import type { Task } from "./model";
import type { ResearchTaskListProps } from "./ResearchTaskList";

afterEach(cleanUpPage);

const TASKS: Task[] = [
  { id: 1, text: "Find the baptism", target: { kind: "person", id: 7 }, priority: 2, due_date: "2020-01-02" },
  { id: 2, text: "Visit the archive", target: null, priority: 1 },
  { id: 3, text: "Read the register", target: { kind: "master_source", id: 4 }, priority: 0, category: 3 },
  { id: 4, text: "Order the will", target: null, complete: true },
];

async function showList(look: "modern" | "classic", tasks: Task[], over: Partial<ResearchTaskListProps> = {}) {
  localStorage.setItem("kivora-preferences", JSON.stringify({ "general.interface": look }));
  const fake = installFakeShell();
  const research = researchFake(fake, tasks.map((task) => ({ ...task })));
  const { ResearchTaskList } = await import("./ResearchTaskList");
  const onRecordLink = vi.fn();
  const view = (revision: number) => <ResearchTaskList revision={revision} personId={7} personName="Ann Lee" onRecordLink={onRecordLink} {...over} />;
  const rendered = await renderUi(view(1));
  const { container } = rendered;
  const rows = () => [...container.querySelectorAll("tbody tr")].map((row) => [...row.querySelectorAll("td")].slice(1, -1).map((cell) => cell.textContent));
  const field = <T extends HTMLElement>(label: string, within = ".task-filters") => [...container.querySelectorAll(`${within} label.field`)].find((found) => found.querySelector(".field-label")?.textContent === label)!.querySelector<T>("input, select")!;
  // A tree change: the back end's event raises the window's revision.
  const treeChanged = (revision: number) => rendered.rerender(view(revision));
  return { container, research, rows, field, onRecordLink, treeChanged };
}

describe("the research task list", () => {
  it("lists the open tasks with their records, then one person's, and adds a task linked to them", async () => {
    const { container, research, rows, field, onRecordLink, treeChanged } = await showList("modern", TASKS);
    await until(() => rows().length === 3 && rows()[2][1] === "Source: Parish register");
    expect(rows()).toEqual([
      ["Find the baptism", "Ann Lee", "High", expect.stringMatching(/2020, overdue$/)],
      ["Visit the archive", "General", "Normal", "No due date"],
      ["Read the register", "Source: Parish register", "Low", "No due date"],
    ]);
    expect(container.querySelector("tbody tr .task-overdue")).not.toBeNull();
    await user(() => byText(container, "tbody button", "Ann Lee").click());
    expect(onRecordLink).toHaveBeenCalledWith(expect.objectContaining({ exists: true, target: { kind: "person", id: 7 } }));

    await user(() => changeValue(field<HTMLSelectElement>("Show"), "person"));
    await until(() => rows().length === 1);
    expect(research.filters.at(-1)).toEqual({ target: { kind: "person", id: 7 }, complete: false });
    expect(container.querySelector(".add-task-form .hint")?.textContent).toBe("Linked to Ann Lee. Task edits and completion can be undone.");

    await user(() => changeValue(field<HTMLInputElement>("Description", ".add-task-form"), "  Search the census "));
    await user(() => changeValue(field<HTMLSelectElement>("Priority", ".add-task-form"), "3"));
    await user(() => byText(container, "button", "Add task").click());
    await until(() => research.edits.length === 1);
    expect(research.edits[0]).toEqual(["create_task", { text: "Search the census", target: { kind: "person", id: 7 }, priority: 3, dueDate: null }]);
    await treeChanged(2);
    await until(() => rows().length === 2);
    await user(() => container.querySelector<HTMLInputElement>("input[aria-label='Done: Search the census']")!.click());
    await until(() => research.edits.length === 2);
    expect(research.edits[1]).toEqual(["update_task", { id: 104, complete: true }]);
    await treeChanged(3);
    await until(() => rows().length === 1);
  });

  it("filters by status, priority, category and words, and says why the list is empty", async () => {
    const { container, research, rows, field } = await showList("modern", TASKS);
    await until(() => rows().length === 3);
    const categories = [...field<HTMLSelectElement>("Category").options].map((option) => option.textContent);
    expect(categories).toEqual(["Any category", "No category", "Category 3"]);
    await user(() => changeValue(field<HTMLSelectElement>("Status"), "done"));
    await until(() => rows().length === 1 && rows()[0][0] === "Order the will");
    await user(() => changeValue(field<HTMLSelectElement>("Status"), "both"));
    await user(() => changeValue(field<HTMLSelectElement>("Priority"), "0"));
    await user(() => changeValue(field<HTMLSelectElement>("Category"), "3"));
    await until(() => rows().length === 1 && rows()[0][0] === "Read the register");
    expect(research.filters.at(-1)).toEqual({ priority: 0, category: 3 });
    await user(() => changeValue(field<HTMLInputElement>("Filter"), "BAPTISM"));
    await until(() => container.textContent?.includes("No tasks match these filters."));
  });

  it.each([
    ["modern", "No research tasks yet.", "Add a task"],
    ["classic", "No matching tasks", "Add a research question, set a due date, and track it through completion."],
  ] as const)("in the %s look, a tree without tasks reads %s", async (look, empty, more) => {
    const { container } = await showList(look, []);
    await until(() => container.textContent?.includes(empty));
    expect(container.textContent).toContain(more);
  });

  it("draws the classic cards and columns, the category beside the task", async () => {
    const { container, rows } = await showList("classic", TASKS);
    await until(() => rows().length === 3 && rows()[2][1] === "Source: Parish register");
    expect([...container.querySelectorAll(".card h3")].map((title) => title.textContent)).toEqual(["Research tasks", "Add research task"]);
    expect([...container.querySelectorAll("thead th")].map((head) => head.textContent)).toEqual(["Done", "Task", "Task for", "Priority / due", "Actions"]);
    expect(rows()[2]).toEqual(["Read the register · Category 3", "Source: Parish register", "Low · No due date"]);
    expect([...container.querySelectorAll("label.field .field-label")].slice(0, 5).map((label) => label.textContent)).toEqual(["Filter tasks", "Task scope", "Status", "Priority filter", "Category"]);
  });

  it("asks before deleting a task", async () => {
    const { container, research, rows } = await showList("modern", TASKS);
    await until(() => rows().length === 3);
    const asked = vi.fn(() => false);
    vi.stubGlobal("confirm", asked);
    await user(() => container.querySelector<HTMLButtonElement>("button[aria-label='Delete task: Visit the archive']")!.click());
    expect(asked).toHaveBeenCalledWith("Delete this research task?\nVisit the archive\nYou can undo this with Ctrl+Z.");
    expect(research.edits).toEqual([]);
    asked.mockReturnValue(true);
    await user(() => container.querySelector<HTMLButtonElement>("button[aria-label='Delete task: Visit the archive']")!.click());
    await until(() => research.edits.length === 1);
    expect(research.edits[0]).toEqual(["delete_task", { id: 2 }]);
  });
});

describe("a task's edits", () => {
  it("opens the task editor on the task with its record, and shows a failed edit's text", async () => {
    const { container, research, rows } = await showList("modern", TASKS);
    await until(() => rows().length === 3 && rows()[0][1] === "Ann Lee");
    await user(() => container.querySelector<HTMLButtonElement>("button[aria-label='Edit task: Find the baptism']")!.click());
    const dialog = await until(() => document.querySelector<HTMLElement>("dialog[open]"));
    expect(dialog.querySelector(".dialog-title")?.textContent).toBe("Edit research task");
    expect([...dialog.querySelectorAll("option")].map((option) => option.textContent)).toContain("Keep: Ann Lee");
    await user(() => byText(dialog, "button", "Cancel").click());
    research.failNext = "The task is gone";
    await user(() => container.querySelector<HTMLInputElement>("input[aria-label='Done: Visit the archive']")!.click());
    await until(() => container.querySelector("[role=alert]")?.textContent === "The task is gone");
    expect(rows()).toHaveLength(3);
  });
});

describe("the compact research list of the home page", () => {
  const open = (count: number): Task[] => Array.from({ length: count }, (_, index) => ({ id: index + 1, text: `Task ${index + 1}`, target: null }));

  it.each([
    [7, 5, "2 more open tasks."],
    [6, 5, "1 more open task."],
    [5, 5, null],
  ])("with %i open tasks shows %i and %s", async (count, shown, more) => {
    const onShowAll = vi.fn();
    const { container } = await showList("modern", open(count), { compact: true, onShowAll });
    await until(() => container.querySelectorAll(".plan-task-list li").length === shown);
    expect(container.querySelector(".plan-task-list li")?.textContent).toContain("Task 1General · Normal · No due date");
    const line = [...container.querySelectorAll("p")].find((paragraph) => paragraph.textContent?.includes("more open"));
    expect(line?.textContent ?? null).toBe(more && `${more} Show all`);
    await user(() => byText(container, "button", "All tasks").click());
    expect(onShowAll).toHaveBeenCalledTimes(1);
  });

  it("unfolds the add form, which Cancel folds away; an empty list offers to add one", async () => {
    const { container } = await showList("modern", [], { compact: true });
    await until(() => container.textContent?.includes("No open research tasks."));
    expect(container.querySelector(".add-task-form")).toBeNull();
    await user(() => byText(container, "button", "Add a task").click());
    expect(container.querySelector(".add-task-form .hint")?.textContent).toBe("A general task for this tree. Task edits and completion can be undone.");
    await user(() => byText(container, "button", "Cancel").click());
    expect(container.querySelector(".add-task-form")).toBeNull();
  });
});
