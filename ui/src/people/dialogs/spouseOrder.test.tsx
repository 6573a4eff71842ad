// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply } from "../../testing/fakeShell";
import { byText, cleanUpPage, pressKey, renderUi, user } from "../../testing/render";
import { byMarriageDate, type SpouseOrderRow } from "./spouseOrder";

afterEach(cleanUpPage);

const row = (id: number, name: string, sort: string | null = null): SpouseOrderRow => ({ relationship_id: id, spouse_id: id * 10, name, marriage_sort: sort, marriage_date: sort && `${sort.slice(0, 4)}`, marriage_place: sort && "Oslo" });

describe("sorting spouses by marriage date", () => {
  it.each([
    ["dated rows first, in key order", [row(1, "A"), row(2, "B", "1902"), row(3, "C", "1890")], [3, 2, 1]],
    ["undated rows keep their order after them", [row(1, "A"), row(2, "B", "1900"), row(3, "C")], [2, 1, 3]],
    ["equal keys keep their order", [row(1, "A", "1900"), row(2, "B", "1900")], [1, 2]],
  ])("%s", (_label, rows, ids) => {
    expect(byMarriageDate(rows).map((each) => each.relationship_id)).toEqual(ids);
  });
});

async function open(rows: SpouseOrderRow[]) {
  const fake = installFakeShell();
  const changed = vi.fn();
  const closed = vi.fn();
  const { SpouseOrderDialog } = await import("./SpouseOrderDialog");
  await renderUi(<SpouseOrderDialog personId={7} onClose={closed} onChanged={changed} />);
  expect((await reply(fake, "spouse_order", rows)).args).toEqual({ personId: 7 });
  const dialog = document.querySelector<HTMLElement>("dialog")!;
  const button = (label: string) => byText<HTMLButtonElement>(dialog, "button", label);
  const shown = () => [...dialog.querySelectorAll("tbody tr")].map((each) => each.textContent);
  return { fake, dialog, button, shown, changed, closed };
}

describe("the Set Spouse Order dialog", () => {
  it("moves the selected spouse and saves the order shown", async () => {
    const view = await open([row(1, "Anna", "1902"), row(2, "Berit"), row(3, "Cecilie", "1890")]);
    expect(view.shown()).toEqual(["Anna1902 in OsloPreferred", "Berit", "Cecilie1890 in Oslo"]);
    expect(view.button("OK").disabled).toBe(true);
    // The arrow keys move the selection, the buttons the row, which keeps the selection.
    await user(() => pressKey(view.dialog.querySelector("[aria-label=Spouses]")!, "ArrowDown"));
    await user(() => view.button("Move down").click());
    expect(view.shown()[2]).toBe("Berit");
    expect(view.dialog.querySelector("tr[aria-selected=true]")?.textContent).toBe("Berit");
    await user(() => view.button("Preferred Spouse").click());
    expect(view.shown()).toEqual(["BeritPreferred", "Anna1902 in Oslo", "Cecilie1890 in Oslo"]);
    await user(() => view.button("Sort by marriage date").click());
    expect(view.shown().map((text) => text.slice(0, 4))).toEqual(["Ceci", "Anna", "Beri"]);
    expect(view.button("Sort by marriage date").disabled).toBe(true);
    await user(() => view.button("OK").click());
    expect((await reply(view.fake, "set_spouse_order", 3)).args).toEqual({ personId: 7, relationshipIds: [3, 1, 2] });
    expect(view.changed).toHaveBeenCalledWith([3, 1, 2]);
    expect(view.closed).toHaveBeenCalled();
  });

  it("keeps OK disabled while the order is the stored one", async () => {
    const view = await open([row(1, "Anna", "1890"), row(2, "Berit", "1900")]);
    expect(view.button("Sort by marriage date").disabled).toBe(true);
    await user(() => view.button("Move down").click());
    expect(view.button("OK").disabled).toBe(false);
    await user(() => view.button("Move up").click());
    expect(view.button("OK").disabled).toBe(true);
  });

  it("says when there is no one to order", async () => {
    const view = await open([]);
    expect(view.dialog.textContent).toContain("No spouses recorded.");
  });
});
