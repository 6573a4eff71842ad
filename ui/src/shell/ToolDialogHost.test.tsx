// @vitest-environment happy-dom
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanUpPage, renderUi, user } from "../testing/render";
import { PRIVATIZED_TOOLS } from "./commands/actions";
import type { ToolDialogProps } from "./stubs";
import { TOOL_DIALOGS, ToolDialogHost, type ToolDialogHostProps } from "./ToolDialogHost";

// A dialog with state of its own, to see when the host builds it afresh.
vi.mock("./stubs", async (original) => {
  const actual = await original<typeof import("./stubs")>();
  function Counting({ revision, onClose, onDone, onPerson }: ToolDialogProps) {
    const [clicks, setClicks] = useState(0);
    return (
      <div className="counting" data-revision={revision}>
        <button className="count" onClick={() => setClicks(clicks + 1)}>
          {clicks}
        </button>
        <button className="done" onClick={() => onDone("Sorted 3 families")} />
        <button className="person" onClick={() => onPerson(7)} />
        <button className="close" onClick={onClose} />
      </div>
    );
  }
  return { ...actual, SortChildrenDialog: Counting, CompactFileDialog: Counting };
});

afterEach(cleanUpPage);

function handed(overrides: Partial<ToolDialogHostProps> = {}): ToolDialogHostProps {
  return { tool: "sort-children", treeEpoch: 1, revision: 4, onClose: vi.fn(), onDone: vi.fn(), onPerson: vi.fn(), ...overrides };
}

describe("the tool dialog host", () => {
  it("has a dialog for every tool the command table opens, and none for any other id", async () => {
    expect(Object.keys(TOOL_DIALOGS).sort()).toEqual(["find-replace", ...PRIVATIZED_TOOLS].sort());
    for (const tool of ["", "options", "toString", "constructor"]) {
      const { container } = await renderUi(<ToolDialogHost {...handed({ tool })} />);
      expect(container.innerHTML).toBe("");
    }
    const { container } = await renderUi(<ToolDialogHost {...handed({ tool: "references" })} />);
    expect(container.querySelector("dialog .dialog-title")?.textContent).toBe("References");
  });

  it("passes the revision and callbacks through unchanged", async () => {
    const props = handed();
    const { container } = await renderUi(<ToolDialogHost {...props} />);
    expect(container.querySelector(".counting")?.getAttribute("data-revision")).toBe("4");
    for (const name of ["done", "person", "close"]) await user(() => container.querySelector<HTMLButtonElement>(`.${name}`)!.click());
    expect(props.onDone).toHaveBeenCalledWith("Sorted 3 families");
    expect(props.onPerson).toHaveBeenCalledWith(7);
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it("builds the dialog afresh for another tool or another tree, not for a new revision", async () => {
    const props = handed();
    const { container, rerender } = await renderUi(<ToolDialogHost {...props} />);
    const clicks = () => container.querySelector(".count")?.textContent;
    const click = () => user(() => container.querySelector<HTMLButtonElement>(".count")!.click());
    await click();
    await rerender(<ToolDialogHost {...props} revision={5} />);
    expect(clicks()).toBe("1");
    await rerender(<ToolDialogHost {...props} tool="compact-file" />);
    expect(clicks()).toBe("0");
    await click();
    await rerender(<ToolDialogHost {...props} tool="compact-file" treeEpoch={2} />);
    expect(clicks()).toBe("0");
    await rerender(<ToolDialogHost {...props} tool="" />);
    await rerender(<ToolDialogHost {...props} />);
    expect(clicks()).toBe("0");
  });
});
