// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, user } from "../testing/render";
import type { FindReplaceDialogProps } from "./FindReplaceDialog";

afterEach(cleanUpPage);

const MATCHES = [
  { field: "surname", field_label: "Surname", id: 4, record: "Anne Smyth", person_id: 9, before: "Smyth", after: "Smith" },
  { field: "place", field_label: "Place", id: 4, record: "Smyth Farm", person_id: null, before: "Smyth Farm", after: "Smith Farm" },
];

async function open() {
  const fake = installFakeShell();
  const calls = { closed: vi.fn(), done: vi.fn(), person: vi.fn() };
  const { FindReplaceDialog } = await import("./FindReplaceDialog");
  const props = (revision: number): FindReplaceDialogProps => ({ revision, onClose: calls.closed, onDone: calls.done, onPerson: calls.person });
  const rendered = await renderUi(<FindReplaceDialog {...props(1)} />);
  const dialog = document.querySelector<HTMLElement>("dialog")!;
  const field = (label: string) => byText(dialog, "label", label).querySelector("input")!;
  const button = (label: string) => byText<HTMLButtonElement>(dialog, "button", label);
  const rows = () => [...dialog.querySelectorAll("tbody tr")].map((row) => row.textContent);
  const find = async (text: string, matches: unknown[] = MATCHES) => {
    await user(() => changeValue(dialog.querySelector<HTMLInputElement>("input[type=text]")!, text));
    await user(() => button("Find").click());
    return reply(fake, "find_replace_preview", matches);
  };
  return { fake, dialog, field, button, rows, find, ...calls, revise: (revision: number) => rendered.rerender(<FindReplaceDialog {...props(revision)} />) };
}

describe("Find and Replace", () => {
  it("previews, leaves out a cleared row and reports the replacement", async () => {
    const view = await open();
    await user(() => changeValue(view.dialog.querySelectorAll<HTMLInputElement>("input[type=text]")[1], "Smith"));
    const call = await view.find("Smyth");
    expect(call.args).toEqual({ request: { find: "Smyth", replace: "Smith", match_case: false, whole_word: false, fields: ["given", "surname", "place", "description", "note"] } });
    expect(view.dialog.querySelector(".tool-table-wrap")?.previousElementSibling?.textContent).toBe("2 matches — clear a row to leave it unchanged. Double-click a person's row to go to them.");
    expect(view.rows()).toEqual(["SurnameAnne SmythSmythSmith", "PlaceSmyth FarmSmyth FarmSmith Farm"]);
    await user(() => view.dialog.querySelector<HTMLInputElement>("thead input")!.click());
    expect([view.button("Replace Selected").disabled, view.button("Replace All").disabled]).toEqual([true, false]);
    await user(() => view.dialog.querySelector<HTMLInputElement>("tbody tr:last-child input")!.click());
    await user(() => view.button("Replace Selected").click());
    const applied = await reply(view.fake, "find_replace_apply", 1);
    expect(applied.args.only).toEqual([{ field: "place", id: 4 }]);
    expect(view.done).toHaveBeenCalledWith("Replaced “Smyth” in 1 record. Undo reverses the whole replacement.");
    expect(view.closed).toHaveBeenCalledTimes(1);
  });

  it("replaces all without a list and opens a person's row on a double click", async () => {
    const view = await open();
    await view.find("Smyth");
    const [person, place] = view.dialog.querySelectorAll("tbody tr");
    await user(() => void place.dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    await user(() => void person.dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    expect([view.closed.mock.calls.length, view.person.mock.calls]).toEqual([1, [[9]]]);
    await user(() => view.button("Replace All").click());
    const applied = await reply(view.fake, "find_replace_apply", 1234);
    expect("only" in applied.args).toBe(false);
    expect(view.done).toHaveBeenCalledWith("Replaced “Smyth” in 1,234 records. Undo reverses the whole replacement.");
  });

  it("drops its results on any input or revision change, and a preview overtaken by a newer one", async () => {
    const view = await open();
    await view.find("Smyth");
    await user(() => view.field("Whole words only").click());
    expect(view.rows()).toEqual([]);
    await view.find("Smyth");
    await view.revise(2);
    expect(view.rows()).toEqual([]);
    await user(() => view.button("Find").click());
    await user(() => view.field("Match case").click());
    await user(() => view.button("Find").click());
    await reply(view.fake, "find_replace_preview", MATCHES);
    expect(view.rows()).toEqual([]);
    await reply(view.fake, "find_replace_preview", []);
    expect(view.dialog.querySelector(".muted")?.textContent).toBe("No matches for “Smyth”.");
  });
});
