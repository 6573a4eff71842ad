// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply } from "../testing/fakeShell";
import { byText, cleanUpPage, renderUi, user } from "../testing/render";

afterEach(cleanUpPage);

const FAMILY = { relationship_id: 5, parents: "", before: ["Carl", "Anne"], after: ["Anne", "Carl"] };

async function open(warn: boolean) {
  if (!warn) localStorage.setItem("kivora-preferences", JSON.stringify({ "warnings.sortChildren": false }));
  const fake = installFakeShell();
  const calls = { closed: vi.fn(), done: vi.fn() };
  const { SortChildrenDialog } = await import("./SortChildrenDialog");
  await renderUi(<SortChildrenDialog revision={1} onClose={calls.closed} onDone={calls.done} onPerson={() => {}} />);
  return { fake, dialog: document.querySelector<HTMLElement>("dialog")!, ...calls };
}

describe("Sort All Children By Birth", () => {
  it("previews the families to reorder and sorts them on request", async () => {
    const view = await open(true);
    expect(view.dialog.querySelector(".muted")?.textContent).toBe("Checking families…");
    await reply(view.fake, "sort_children_preview", [FAMILY]);
    expect(view.dialog.querySelector("p")?.textContent).toBe("1 family will be reordered. Children without a birth date stay in their current order, after the others.");
    expect(view.dialog.querySelector("tbody tr")?.textContent).toBe("(unknown parents)Carl, AnneAnne, Carl");
    await user(() => byText(view.dialog, "button", "Sort").click());
    await reply(view.fake, "sort_children_apply", 1);
    expect(view.done.mock.calls).toEqual([["Sorted the children of 1 family by birth."]]);
    expect(view.closed).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["sorts at once, once", [FAMILY, { ...FAMILY, relationship_id: 6 }], ["Sorted the children of 2 families by birth."]],
    ["closes when nothing needs sorting", [], ["All children are already in birth order."]],
  ])("without the warning %s", async (_case, families, messages) => {
    const view = await open(false);
    await reply(view.fake, "sort_children_preview", families);
    if (families.length > 0) await reply(view.fake, "sort_children_apply", families.length);
    expect(view.fake.calls).toEqual([]);
    expect(view.done.mock.calls).toEqual(messages.map((message) => [message]));
    expect(view.closed).toHaveBeenCalledTimes(1);
  });
});
