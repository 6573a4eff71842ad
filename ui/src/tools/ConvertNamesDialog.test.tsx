// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply } from "../testing/fakeShell";
import { byText, cleanUpPage, renderUi, user } from "../testing/render";

afterEach(cleanUpPage);

describe("Convert Names", () => {
  it("previews each case as it is chosen and converts in the chosen one", async () => {
    const fake = installFakeShell();
    const calls = { closed: vi.fn(), done: vi.fn() };
    const { ConvertNamesDialog } = await import("./ConvertNamesDialog");
    await renderUi(<ConvertNamesDialog revision={1} onClose={calls.closed} onDone={calls.done} onPerson={() => {}} />);
    const dialog = document.querySelector<HTMLElement>("dialog")!;
    const convert = byText<HTMLButtonElement>(dialog, ".dialog-footer button", "Convert");
    expect(dialog.querySelector(".muted")?.textContent).toBe("Checking names…");
    expect((await reply(fake, "convert_names_preview", [])).args).toEqual({ case: "title" });
    expect([dialog.querySelector(".dialog-body > p")?.textContent, convert.disabled]).toEqual(["Every surname already matches.", true]);
    await user(() => byText(dialog, "label", "Upper case (SMITH)").querySelector("input")!.click());
    const upper = await reply(fake, "convert_names_preview", [{ name_id: 3, person_id: 9, person: "Anne Smith", before: "Smith", after: "SMITH" }]);
    expect(upper.args).toEqual({ case: "upper" });
    expect(dialog.querySelector(".dialog-body > p")?.textContent).toBe("1 name will change:");
    expect(dialog.querySelector("tbody tr")?.textContent).toBe("Anne SmithSmithSMITH");
    await user(() => convert.click());
    expect((await reply(fake, "convert_names_apply", 1)).args).toEqual({ case: "upper" });
    expect(calls.done.mock.calls).toEqual([["Converted 1 surname."]]);
    expect(calls.closed).toHaveBeenCalledTimes(1);
  });
});
