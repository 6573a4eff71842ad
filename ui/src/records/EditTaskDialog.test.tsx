// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, pending, reply } from "../testing/fakeShell";
import { byText, cleanUpPage, changeValue, renderUi, user } from "../testing/render";
import type { PersonRecord, Task } from "./model";

afterEach(cleanUpPage);

const TASK: Task = { id: 5, text: "Find the will", priority: 2, due_date: "2026-03-01", category: 3, complete: false, target: { kind: "person", id: 1 } };
const ANNA: PersonRecord = { id: 1, names: [{ given: "Anna", surname: "Berg" }], facts: [], spouses: [] };

async function open(task: Task = TASK) {
  const fake = installFakeShell();
  const { EditTaskDialog } = await import("./EditTaskDialog");
  const saved = vi.fn();
  await renderUi(<EditTaskDialog task={task} targetLabel="Anna Berg" currentPerson={ANNA} onClose={() => {}} onSaved={saved} />);
  const dialog = document.querySelector<HTMLElement>("dialog")!;
  const labelled = (label: string) => [...dialog.querySelectorAll("label")].find((element) => element.textContent?.startsWith(label))!.querySelector<HTMLInputElement & HTMLSelectElement>("input, select")!;
  const saveButton = () => byText<HTMLButtonElement>(dialog, "button", "Save task");
  return { fake, saved, dialog, labelled, saveButton };
}

describe("the task editor", () => {
  it("refuses a category that is no whole number, and clears a due date with an empty text", async () => {
    const view = await open();
    await user(() => changeValue(view.labelled("Category"), "2.5"));
    expect(view.dialog.querySelector("[role=alert]")?.textContent).toBe("The category must be a whole number (0 for none).");
    expect(view.saveButton().disabled).toBe(true);
    await user(() => changeValue(view.labelled("Category"), "0"));
    await user(() => changeValue(view.labelled("Due date"), ""));
    await user(() => view.saveButton().click());
    expect((await reply(view.fake, "update_task", null)).args).toEqual({ id: 5, text: "Find the will", priority: 2, dueDate: "", complete: false, category: 0 });
    expect(view.saved).toHaveBeenCalled();
  });

  it("unlinks with No record, and links a picked place only once one is chosen", async () => {
    const view = await open();
    const link = view.labelled("Linked record");
    expect([...link.querySelectorAll("option")].map((option) => option.textContent)).toEqual([
      "Keep: Anna Berg",
      "No record (tree-wide task)",
      "Current person: Anna Berg",
      "A person…",
      "A fact of the current person…",
      "A relationship of the current person…",
      "A source…",
      "A repository…",
      "A media item…",
      "A place…",
    ]);
    await user(() => changeValue(link, "place"));
    await reply(view.fake, "list_places", [
      { id: 7, name: "Oslo" },
      { id: 8, name: "" },
    ]);
    expect(view.saveButton().disabled).toBe(true);
    await user(() => changeValue(view.dialog.querySelector<HTMLInputElement>("input[aria-label=Find]")!, "unnamed"));
    const record = view.dialog.querySelector<HTMLSelectElement>("select[aria-label=Record]")!;
    expect([...record.options].map((option) => option.textContent)).toEqual(["Unnamed place"]);
    await user(() => changeValue(record, "8"));
    await user(() => view.saveButton().click());
    expect(pending(view.fake, "update_task").args).toMatchObject({ target: { kind: "place", id: 8 } });
    await cleanUpPage();
    const other = await open();
    await user(() => changeValue(other.labelled("Linked record"), "none"));
    await user(() => other.saveButton().click());
    expect(pending(other.fake, "update_task").args).toMatchObject({ clearTarget: true });
  });
});
