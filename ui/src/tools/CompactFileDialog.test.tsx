// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply } from "../testing/fakeShell";
import { byText, cleanUpPage, renderUi, user } from "../testing/render";
import { fileSizeText } from "./CompactFileDialog";

afterEach(cleanUpPage);

describe("Compact File", () => {
  it.each([
    [0, "1 KB"],
    [1_000, "1 KB"],
    [1_048_575, "1024 KB"],
    [1_048_576, "1.0 MB"],
    [5_400_000, "5.1 MB"],
  ])("writes %i bytes as %s", (bytes, text) => {
    expect(fileSizeText(bytes)).toBe(text);
  });

  it("compacts once, shows both sizes and reports them", async () => {
    const fake = installFakeShell();
    const done = vi.fn();
    const { CompactFileDialog } = await import("./CompactFileDialog");
    await renderUi(<CompactFileDialog revision={1} onClose={() => {}} onDone={done} onPerson={() => {}} />);
    const dialog = document.querySelector<HTMLElement>("dialog")!;
    await user(() => byText(dialog, "button", "Compact").click());
    expect(byText<HTMLButtonElement>(dialog, "button", "Compacting…").disabled).toBe(true);
    await reply(fake, "compact_file", { bytes_before: 3_145_728, bytes_after: 700_000, integrity: "ok" });
    expect(dialog.querySelector("[role=status]")?.textContent).toBe("3.0 MB → 684 KB");
    expect(done.mock.calls).toEqual([["Compacted the tree: 3.0 MB → 684 KB."]]);
    expect(byText<HTMLButtonElement>(dialog, "button", "Compact").disabled).toBe(true);
    byText(dialog, ".dialog-footer button", "Close");
  });
});
