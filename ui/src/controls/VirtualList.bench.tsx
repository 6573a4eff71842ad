// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { bench } from "vitest";
import { VirtualList } from "./VirtualList";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const COUNT = 100_000;
const ROW = 28;
const container = document.body.appendChild(document.createElement("div"));
const root = createRoot(container);
await act(async () =>
  root.render(
    <VirtualList
      count={COUNT}
      rowHeight={ROW}
      ariaLabel="People"
      selectedIndex={null}
      onActivate={() => {}}
      onRange={() => {}}
      initialHeight={800}
      renderRow={(index) => (
        <>
          <span>Person {index}</span>
          <span>1900 – 1970</span>
        </>
      )}
    />,
  ),
);
const list = container.querySelector<HTMLElement>("[role='listbox']")!;
let top = 0;

// One frame of a steady scroll through 100,000 people: the page's own work, before layout.
bench("virtual list: one scroll step of 120 px through 100,000 rows", () => {
  top = (top + 120) % (COUNT * ROW);
  act(() => {
    list.scrollTop = top;
    list.dispatchEvent(new Event("scroll"));
  });
});
