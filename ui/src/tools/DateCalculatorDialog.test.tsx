// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, user } from "../testing/render";

afterEach(cleanUpPage);

describe("the date calculator dialog", () => {
  it("calculates, shows a failure in its error line and clears the result with the mode", async () => {
    const fake = installFakeShell();
    const { DateCalculatorDialog } = await import("./DateCalculatorDialog");
    const closed = vi.fn();
    await renderUi(<DateCalculatorDialog onClose={closed} />);
    const dialog = document.querySelector<HTMLElement>("dialog")!;
    expect(dialog.querySelector(".dialog-title")?.textContent).toBe("Date Calculator");
    const [first, second] = dialog.querySelectorAll<HTMLInputElement>("input[type=text]");
    const calculate = byText<HTMLButtonElement>(dialog, "button", "Calculate");
    await user(() => changeValue(first, "1900"));
    expect(calculate.disabled).toBe(true);
    await user(() => changeValue(second, "1950"));
    await user(() => calculate.click());
    await reply(fake, "tools_date_difference", "Could not read the second date.", true);
    expect(dialog.querySelector("[role=alert]")?.textContent).toContain("Could not read the second date.");
    await user(() => calculate.click());
    const call = await reply(fake, "tools_date_difference", { exact: true, approximate: false, reversed: false, from: "1900", to: "1950", text: "50 years" });
    expect(call.args).toEqual({ first: "1900", second: "1950", monthFirst: false });
    expect(dialog.querySelector(".date-outcome")?.textContent).toBe("50 yearsFrom 1900 to 1950.");
    await user(() => byText<HTMLInputElement>(dialog, "label", "Birth date from age at an event").querySelector("input")!.click());
    expect(dialog.querySelector(".date-outcome")).toBeNull();
    expect(dialog.querySelector(".field-label")?.textContent).toBe("Event date");
    expect(dialog.querySelectorAll("input[type=number]")).toHaveLength(3);
    await user(() => byText(dialog, ".dialog-footer button", "Close").click());
    expect(closed).toHaveBeenCalledTimes(1);
  });
});
