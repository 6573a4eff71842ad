// @vitest-environment happy-dom
import { afterEach, expect, it } from "vitest";
import { installFakeShell } from "../testing/fakeShell";
import { cleanUpPage, renderUi, until } from "../testing/render";

afterEach(cleanUpPage);

it("shows under an existing repository's form what the record editors hand in", async () => {
  const fake = installFakeShell();
  fake.answer("get_record_note", () => null);
  fake.answer("list_master_sources", () => []);
  fake.answer("list_web_links", () => [{ id: 1, name: "Catalogue", url: "https://archive.example" }]);
  fake.answer("list_tasks", () => [{ id: 1, text: "Visit", complete: false }, { id: 2, text: "Write", complete: true }]);
  const { RepositoryEditorDialog } = await import("../sources/RepositoryEditorDialog");
  const { RecordLinksAndTasksContext } = await import("../sources/recordExtras");
  const { RecordLinksAndTasks } = await import("./RecordLinksAndTasks");
  await renderUi(
    <RecordLinksAndTasksContext.Provider value={RecordLinksAndTasks}>
      <RepositoryEditorDialog repository={{ id: 5, name: "Archive" }} onClose={() => {}} onSaved={() => {}} />
    </RecordLinksAndTasksContext.Provider>,
  );
  const root = await until(() => document.querySelector<HTMLElement>("dialog"));
  await until(() => root.querySelector("summary")?.textContent === "Web links and tasks (1 web link, 1 open task)");
  expect(fake.calls.filter((call) => call.command === "list_web_links" || call.command === "list_tasks")).toEqual([]);
  expect(root.querySelector("form details")).toBeNull();
});
