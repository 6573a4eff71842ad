// @vitest-environment happy-dom
import { Profiler } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanUpPage, pressKey, renderUi, user } from "../testing/render";
import { drawnRows, VirtualList, visibleRange, type VirtualListProps } from "./VirtualList";

afterEach(cleanUpPage);

async function draw(overrides: Partial<VirtualListProps> = {}) {
  const props: VirtualListProps = {
    count: 100_000,
    rowHeight: 20,
    renderRow: (index) => `Row ${index}`,
    ariaLabel: "People",
    selectedIndex: null,
    onActivate: vi.fn(),
    onRange: vi.fn(),
    overscan: 5,
    initialHeight: 200,
    ...overrides,
  };
  const rendered = await renderUi(<VirtualList {...props} />);
  const list = rendered.container.querySelector<HTMLElement>("[role='listbox']")!;
  const rows = () => [...list.querySelectorAll<HTMLElement>("[role='option']")].map((row) => row.textContent);
  const cursor = () => list.querySelector(`[id='${list.getAttribute("aria-activedescendant")}']`)?.textContent;
  const rerender = (next: Partial<VirtualListProps>) => rendered.rerender(<VirtualList {...props} {...next} />);
  return { props, list, rows, cursor, rerender };
}

describe("the virtual list", () => {
  it.each([
    [0, 0, 200, { first: 0, last: -1 }],
    [100, 0, 200, { first: 0, last: 14 }],
    [100, 1000, 200, { first: 45, last: 64 }],
    [100, 1010, 200, { first: 45, last: 65 }],
    [100, 1900, 200, { first: 90, last: 99 }],
    [3, 0, 200, { first: 0, last: 2 }],
  ])("draws %i rows scrolled to %i as the view plus the overscan", (count, scrollTop, height, range) => {
    expect(visibleRange(count, 20, scrollTop, height, 5)).toEqual(range);
  });

  it.each([
    [{ first: 3, last: 6 }, 100, 0, [3, 4, 5, 6], [3, 4, 5, 6]],
    [{ first: 0, last: 4 }, 100, 5, [0, 1, 2, 3, 4], [0, 1, 2, 3, 4]],
    [{ first: 7, last: 11 }, 100, 5, [10, 11, 7, 8, 9], [0, 1, 2, 3, 4]],
    [{ first: 7, last: 9 }, 100, 5, [10, 11, 7, 8, 9], [0, 1, 2, 3, 4]],
    [{ first: 96, last: 99 }, 100, 5, [95, 96, 97, 98, 99], [0, 1, 2, 3, 4]],
    [{ first: 0, last: 2 }, 3, 5, [0, 1, 2], [0, 1, 2]],
  ])("draws %o of %i rows in %i slots as the indices %o with the keys %o", (range, count, slots, indices, keys) => {
    const rows = drawnRows(range, count, slots);
    expect([rows.map((row) => row.index), rows.map((row) => row.key)]).toEqual([indices, keys]);
  });

  it("keeps the rows' elements as it scrolls when it recycles them", async () => {
    const { list, props, cursor } = await draw({ recycleRows: true });
    const elements = () => [...list.querySelectorAll<HTMLElement>("[role='option']")];
    const before = elements();
    await user(() => {
      list.scrollTop = 50_000 * 20;
      list.dispatchEvent(new Event("scroll"));
    });
    expect(elements()).toEqual(before);
    const inOrder = elements().sort((a, b) => Number(a.getAttribute("aria-posinset")) - Number(b.getAttribute("aria-posinset")));
    expect(inOrder.map((row) => row.textContent)).toEqual(Array.from({ length: 21 }, (_, at) => `Row ${49_995 + at}`));
    expect(inOrder.map((row) => row.style.top)).toEqual(Array.from({ length: 21 }, (_, at) => `${(49_995 + at) * 20}px`));
    await user(() => inOrder[5].click());
    expect(props.onActivate).toHaveBeenLastCalledWith(50_000);
    expect(cursor()).toBe("Row 50000");
  });

  it("puts only the rows in view in the page and follows the scrolling", async () => {
    const { list, rows, props } = await draw();
    expect(list.getAttribute("aria-label")).toBe("People");
    expect(rows()).toHaveLength(15);
    expect(list.querySelector(".virtual-list-body")?.getAttribute("style")).toContain("height: 2000000px");
    await user(() => {
      list.scrollTop = 50_000 * 20;
      list.dispatchEvent(new Event("scroll"));
    });
    expect(rows()[0]).toBe("Row 49995");
    expect(rows().at(-1)).toBe("Row 50014");
    expect(list.querySelector("[role='option']")?.getAttribute("aria-posinset")).toBe("49996");
    expect(props.onRange).toHaveBeenLastCalledWith(49_995, 50_014);
  });

  it("draws the rows of a scroll before the event returns, so the frame it paints shows them", async () => {
    const { list, rows } = await draw();
    let during: (string | null)[] = [];
    await user(() => {
      list.scrollTop = 1000 * 20;
      list.dispatchEvent(new Event("scroll"));
      during = rows();
    });
    expect(during[0]).toBe("Row 995");
  });

  it("draws nothing again for a scroll that keeps the same rows in view", async () => {
    const drawn = vi.fn();
    const rendered = await renderUi(
      <Profiler id="list" onRender={drawn}>
        <VirtualList count={1000} rowHeight={20} renderRow={(index) => `Row ${index}`} ariaLabel="People" selectedIndex={null} onActivate={vi.fn()} initialHeight={200} />
      </Profiler>,
    );
    const list = rendered.container.querySelector<HTMLElement>("[role='listbox']")!;
    const scrollTo = (top: number) =>
      user(() => {
        list.scrollTop = top;
        list.dispatchEvent(new Event("scroll"));
      });
    await scrollTo(1005);
    drawn.mockClear();
    await scrollTo(1015);
    expect(drawn).not.toHaveBeenCalled();
    await scrollTo(1025);
    expect(drawn).toHaveBeenCalled();
  });

  it("moves a cursor with the arrows, Home and End and chooses with Enter or a click", async () => {
    const { list, cursor, props, rows } = await draw({ count: 50 });
    list.focus();
    await user(() => pressKey(list, "ArrowDown"));
    await user(() => pressKey(list, "ArrowDown"));
    expect(cursor()).toBe("Row 1");
    await user(() => pressKey(list, "ArrowUp"));
    await user(() => pressKey(list, "ArrowUp"));
    expect(cursor()).toBe("Row 0");
    await user(() => pressKey(list, "Enter"));
    expect(props.onActivate).toHaveBeenLastCalledWith(0);
    await user(() => pressKey(list, "End"));
    expect([cursor(), rows().at(-1)]).toEqual(["Row 49", "Row 49"]);
    await user(() => pressKey(list, "ArrowDown"));
    await user(() => pressKey(list, "Enter"));
    expect(props.onActivate).toHaveBeenLastCalledWith(49);
    await user(() => pressKey(list, "Home"));
    expect(cursor()).toBe("Row 0");
    const third = [...list.querySelectorAll<HTMLElement>("[role='option']")][2];
    await user(() => third.click());
    expect(props.onActivate).toHaveBeenLastCalledWith(2);
    expect(cursor()).toBe("Row 2");
  });

  it("marks the chosen row and starts the cursor there", async () => {
    const { list, cursor, rerender } = await draw({ count: 50, selectedIndex: 3 });
    expect(list.querySelector("[aria-selected='true']")?.textContent).toBe("Row 3");
    expect(cursor()).toBe("Row 3");
    await rerender({ selectedIndex: 7 });
    await user(() => pressKey(list, "ArrowDown"));
    expect(cursor()).toBe("Row 8");
  });

  it("goes on past the loaded rows with End and Page Down, asking for more as they come", async () => {
    const onMore = vi.fn();
    const { list, cursor, rows, rerender } = await draw({ count: 50, more: true, onMore });
    list.focus();
    await user(() => pressKey(list, "End"));
    expect([cursor(), onMore.mock.calls.length]).toEqual(["Row 49", 1]);
    await rerender({ count: 100, more: true, onMore });
    expect([cursor(), onMore.mock.calls.length]).toEqual(["Row 99", 2]);
    await rerender({ count: 120, more: false, onMore });
    expect([cursor(), rows().at(-1)]).toEqual(["Row 119", "Row 119"]);
    await user(() => pressKey(list, "Home"));
    await rerender({ count: 120, more: true, onMore });
    await user(() => pressKey(list, "PageDown"));
    await user(() => pressKey(list, "PageDown"));
    expect(cursor()).toBe("Row 18");
    await rerender({ count: 200, more: false, onMore });
    expect(cursor()).toBe("Row 18");
    expect(onMore).toHaveBeenCalledTimes(2);
  });

  it("brings a row chosen elsewhere into view", async () => {
    const { list, rows, cursor, rerender } = await draw({ count: 10_000 });
    await rerender({ selectedIndex: 5000 });
    expect(rows()).toContain("Row 5000");
    expect(list.querySelector("[aria-selected='true']")?.textContent).toBe("Row 5000");
    expect(cursor()).toBe("Row 5000");
  });

  it("ignores keys on an empty list", async () => {
    const { list, props } = await draw({ count: 0 });
    await user(() => pressKey(list, "ArrowDown"));
    await user(() => pressKey(list, "Enter"));
    expect(props.onActivate).not.toHaveBeenCalled();
    expect(list.querySelectorAll("[role='option']")).toHaveLength(0);
  });
});
