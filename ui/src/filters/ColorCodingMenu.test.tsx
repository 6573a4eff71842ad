// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ColorCode } from "../backend/records";
import { installFakeShell, reply } from "../testing/fakeShell";
import { byText, cleanUpPage, pressKey, renderUi, user } from "../testing/render";

afterEach(cleanUpPage);

const OWN: ColorCode = { personId: 5, scheme: "person", colors: ["green"], includeDescendants: false };

async function start() {
  const fake = installFakeShell();
  const { ColorCodingMenu } = await import("./ColorCodingMenu");
  const onChanged = vi.fn();
  const { container } = await renderUi(<ColorCodingMenu personId={5} name="Anne Stuart" revision={1} onChanged={onChanged} disabled={false} />);
  await user(() => container.querySelector<HTMLButtonElement>("[aria-haspopup='dialog']")!.click());
  const popup = () => container.querySelector<HTMLElement>("[role='dialog']");
  const group = (legend: string) => [...popup()!.querySelectorAll("fieldset")].find((set) => set.querySelector("legend")?.textContent === legend)!;
  return { fake, onChanged, popup, group };
}

describe("the colour coding menu", () => {
  it("adds to the person's own colours, codes the ancestors and resends with their descendants", async () => {
    const { fake, onChanged, popup, group } = await start();
    expect(popup()?.getAttribute("aria-label")).toBe("Color Coding for Anne Stuart");
    await reply(fake, "color_codes", [OWN]);
    const own = group("Current Person (up to 8 colors)");
    await user(() => own.querySelector<HTMLButtonElement>("[aria-label='Violet']")!.click());
    const added = await reply(fake, "set_color_code", [{ ...OWN, colors: ["green", "purple"] }]);
    expect(added.args).toEqual({ personId: 5, scheme: "person", colors: ["green", "purple"], includeDescendants: false });
    const ancestors = group("All Ancestors (1 color)");
    const withDescendants = () => ancestors.querySelector<HTMLInputElement>("input[type='checkbox']")!;
    expect(withDescendants().disabled).toBe(true);
    await user(() => ancestors.querySelector<HTMLButtonElement>("[aria-label='Red']")!.click());
    const code: ColorCode = { personId: 5, scheme: "ancestors", colors: ["red"], includeDescendants: false };
    expect((await reply(fake, "set_color_code", [OWN, code])).args).toEqual({ personId: 5, scheme: "ancestors", colors: ["red"], includeDescendants: false });
    await user(() => withDescendants().click());
    expect((await reply(fake, "set_color_code", [OWN, { ...code, includeDescendants: true }])).args).toEqual({ personId: 5, scheme: "ancestors", colors: ["red"], includeDescendants: true });
    expect(onChanged).toHaveBeenCalledTimes(3);
    const presets = group("All Ancestors (4 colors)");
    expect(byText(presets, "button", "Preset 2: Pink, Violet, Light Blue, Orange")).toBeDefined();
  });

  it("shows a failed change in the popup, and closes on Escape", async () => {
    const { fake, onChanged, popup, group } = await start();
    await reply(fake, "color_codes", []);
    expect(byText<HTMLButtonElement>(popup()!, "button", "Clear All Colors").disabled).toBe(true);
    await user(() => group("All Descendants").querySelector<HTMLButtonElement>("[aria-label='Blue']")!.click());
    await reply(fake, "set_color_code", "This color code takes one color.", true);
    expect([popup()?.textContent?.includes("This color code takes one color."), onChanged.mock.calls.length]).toEqual([true, 0]);
    await user(() => pressKey(document.body, "Escape"));
    expect(popup()).toBeNull();
  });

  it("closes for Clear All Colors and opens again at once when it fails", async () => {
    const { fake, onChanged, popup } = await start();
    await reply(fake, "color_codes", [OWN]);
    await user(() => byText<HTMLButtonElement>(popup()!, "button", "Clear All Colors").click());
    expect(popup()).toBeNull();
    await reply(fake, "clear_all_colors", "The tree is read-only.", true);
    expect([popup()?.textContent?.includes("The tree is read-only."), onChanged.mock.calls.length]).toEqual([true, 0]);
  });
});
